// Character classes of CommonMark: ASCII tests, UTF-8 decoding and the Unicode classes of flanking rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlen::commonmark::helpers {

inline bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }
inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }
inline bool is_ascii_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_alnum(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
inline bool is_ascii_hex(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool is_ascii_punctuation(char c);

// Decodes the code point starting at `pos` (U+FFFD and length 1 for a malformed byte).
char32_t decode_utf8(std::string_view s, std::size_t pos, std::size_t* length);
// The code point that ends just before `pos` (a line feed when pos is 0).
char32_t decode_utf8_before(std::string_view s, std::size_t pos);
void append_utf8(std::string& out, char32_t cp);

// CommonMark's Unicode whitespace (Zs, tab, line feed, form feed, carriage return) and
// punctuation (general categories P and S).
bool is_unicode_whitespace(char32_t cp);
bool is_unicode_punctuation(char32_t cp);

// Whether `pos` in `s` is on a UTF-8 character boundary.
inline bool is_char_boundary(std::string_view s, std::size_t pos) {
  return pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

}  // namespace vorlen::commonmark::helpers
