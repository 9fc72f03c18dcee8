// Python's own whitespace.
#include "facts/facts/helpers/python_space.hpp"

#include "support/unicode.hpp"

namespace vorlen::facts {

// U+001C to U+001F are added because str.isspace() counts these separators while the White_Space
// property does not.
bool is_python_space(char32_t code_point) {
  return (code_point >= 0x1C && code_point <= 0x1F) || support::unicode::is_white_space(code_point);
}

std::string_view trim_python_space(std::string_view text) {
  namespace unicode = support::unicode;
  std::size_t start = 0;
  // Scans forward one UTF-8 code point at a time; an ill-formed sequence stops the scan and is
  // kept in the result.
  while (start < text.size()) {
    const unicode::Decoded decoded = unicode::decode(text, start);
    if (!decoded.valid || !is_python_space(decoded.code_point)) break;
    start += decoded.length;
  }
  std::size_t end = text.size();
  // The backward scan stops at start, so text made only of whitespace gives an empty view instead
  // of crossing the front scan.
  while (end > start) {
    const unicode::Decoded decoded = unicode::decode_before(text, end);
    if (!decoded.valid || !is_python_space(decoded.code_point)) break;
    end -= decoded.length;
  }
  return text.substr(start, end - start);
}

}  // namespace vorlen::facts
