// List items: place in the list tree, numbering, plain text, checkbox, leading key and relationship.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commonmark/events.hpp"
#include "memory/markdown/helpers/line_index.hpp"
#include "memory/markdown/models.hpp"

namespace vorlen::memory::markdown::lists {

// Every item in start order (a parent before its children); sections are left unset.
std::vector<MarkdownListItem> extract(std::string_view text, std::span<const commonmark::Event> events,
                                      const LineIndex& lines);

struct Checkbox {
  std::string raw;  // the one character between the brackets
  CheckboxState state = CheckboxState::Open;
};
// The checkbox written after the list marker at the start of an item's source.
std::optional<Checkbox> checkbox(std::string_view raw_source);

// The text before the first ":" when it is one word of alphanumerics, "_" and "-".
std::optional<std::string> leading_key(std::string_view plain_text);

// The item's source without trailing white space, from the text it was parsed from.
std::string_view raw_markdown(std::string_view source, const MarkdownListItem& item);

}  // namespace vorlen::memory::markdown::lists
