// The attribute block of a heading: a trailing `{...}` of `#id`, `.class` and `key=value` items.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlen::commonmark::helpers {

struct HeadingAttributes {
  std::string id;
  std::string classes;  // joined by one space
};

// The length of `content` to keep as the heading's text: without a valid trailing attribute
// block and the whitespace before it (and, for ATX headings, a closing sequence of `#` that
// then ends the text). Returns content.size() when there is no attribute block.
std::size_t strip_heading_attributes(std::string_view content, bool atx, HeadingAttributes* out);

}  // namespace vorlen::commonmark::helpers
