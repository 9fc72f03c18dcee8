// Character classes of CommonMark over UTF-8, with ICU for the Unicode ones.
#include "commonmark/helpers/chars.hpp"

#include <unicode/uchar.h>

namespace vorlen::commonmark::helpers {

// Accepts exactly the four ASCII ranges of punctuation and symbols that lie between digits and
// letters.
bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

char32_t decode_utf8(std::string_view s, std::size_t pos, std::size_t* length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  *length = 1;
  // ASCII bytes are their own code point; length stays 1 for them and for every rejected lead
  // byte.
  if (b0 < 0x80) return b0;
  std::size_t need;
  char32_t cp;
  // Lead bytes 0xC0, 0xC1 and 0xF5 and above fall to the else branch, which rules out two-byte
  // overlongs and leads beyond four bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
  } else {
    return 0xFFFD;
  }
  // The last continuation byte sits at pos + need, so a sequence cut off by the end of the view is
  // malformed.
  if (pos + need >= s.size()) return 0xFFFD;
  for (std::size_t i = 1; i <= need; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects three- and four-byte overlongs, values above U+10FFFF that an 0xF4 lead can reach, and
  // surrogates; length is only widened once all checks pass.
  if ((need == 2 && cp < 0x800) || (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0xFFFD;
  *length = need + 1;
  return cp;
}

char32_t decode_utf8_before(std::string_view s, std::size_t pos) {
  // The start of the text reads as a line feed, so is_unicode_whitespace classes it as whitespace.
  if (pos == 0) return U'\n';
  std::size_t start = pos - 1;
  std::size_t steps = 0;
  // Walks back over at most three continuation bytes to a lead byte; for "é" (C3 A9) with pos 2 it
  // stops at 0.
  while (start > 0 && steps < 3 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
    --start;
    ++steps;
  }
  std::size_t length = 0;
  char32_t cp = decode_utf8(s, start, &length);
  // The decoded character must end exactly at pos, otherwise the bytes before pos are a broken
  // sequence.
  if (start + length != pos) return 0xFFFD;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // Example: U+00E9 gives 0xC0 | 0x03 = C3 and 0x80 | 0x29 = A9.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_unicode_whitespace(char32_t cp) {
  if (cp == '\t' || cp == '\n' || cp == '\f' || cp == '\r' || cp == ' ') return true;
  if (cp < 0x80) return false;
  // Beyond ASCII, only general category Zs counts.
  return u_charType(static_cast<UChar32>(cp)) == U_SPACE_SEPARATOR;
}

bool is_unicode_punctuation(char32_t cp) {
  if (cp < 0x80) return is_ascii_punctuation(static_cast<char>(cp));
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
      return true;
    default:
      return false;
  }
}

}  // namespace vorlen::commonmark::helpers
