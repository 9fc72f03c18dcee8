// Code blocks, fenced and indented, with their info string, language, code and position.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "commonmark/events.hpp"
#include "memory/markdown/helpers/line_index.hpp"
#include "memory/markdown/models.hpp"

namespace vorlen::memory::markdown::blocks {

std::vector<MarkdownCodeBlock> extract(std::string_view text, std::span<const commonmark::Event> events,
                                       const LineIndex& lines);

}  // namespace vorlen::memory::markdown::blocks
