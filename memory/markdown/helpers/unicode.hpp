// UTF-8 decoding and the Unicode properties the Markdown model asks about, answered by ICU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlen::memory::markdown::unicode {

// One decoded character. An ill-formed sequence gives valid == false and the
// length of its maximal subpart (at least one byte).
struct Decoded {
  char32_t code_point = 0xFFFD;
  std::size_t length = 1;
  bool valid = false;
};

// Decodes the character at text[offset]; offset < text.size().
Decoded decode(std::string_view text, std::size_t offset);
// The character that ends just before `offset` (0 < offset <= text.size()).
Decoded decode_before(std::string_view text, std::size_t offset);

bool is_valid_utf8(std::string_view text);

// Whether the offset is the end of the text or not inside a multi-byte sequence.
inline bool is_boundary(std::string_view text, std::size_t offset) {
  return offset >= text.size() || (static_cast<std::uint8_t>(text[offset]) & 0xC0) != 0x80;
}

// The slice when start <= end <= size and both are character boundaries, else empty.
std::string_view valid_slice(std::string_view text, std::uint64_t start, std::uint64_t end);

bool is_white_space(char32_t c);
// The Alphabetic property or a numeric general category (Nd, Nl, No).
bool is_alphanumeric(char32_t c);
// A numeric general category (Nd, Nl, No).
bool is_numeric(char32_t c);

// Without leading and trailing White_Space characters.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// The full lower-case mapping of one character taken alone (no context rules).
void append_lowercase(std::string& out, char32_t c);
void append_utf8(std::string& out, char32_t c);

inline bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace vorlen::memory::markdown::unicode
