// Parsing one memory document into its Markdown model.
#pragma once

#include <string_view>

#include "memory/markdown/models.hpp"

namespace vorlen::memory::markdown {

// Never fails: any text, well-formed or not, gives a record. Pure and
// thread-safe; the record owns copies of everything it holds.
ParsedMarkdown parse(std::string_view text);

}  // namespace vorlen::memory::markdown
