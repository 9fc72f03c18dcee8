// UTF-8 decoding after the well-formed byte sequences of the Unicode standard (table 3-7).
#include "memory/source/helpers/utf8.hpp"

#include <cstdint>

namespace vorlen::memory::source {

// Expects `offset` to be less than the size of `text`. Returns the code point, the number of bytes
// consumed, and whether the sequence was well formed.
DecodedCodePoint decode_code_point(std::string_view text, std::size_t offset) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(offset);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t needed = 0;
  char32_t value = 0;
  // The accepted range of the second byte narrows for some leads, which is
  // what rules out overlong forms, surrogates and values above U+10FFFF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    value = lead & 0x0F;
    // After E0 the second byte must be at least A0, which rules out overlong forms. After ED it
    // must be at most 9F, which keeps out the surrogates.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07;
    // After F0 the second byte must be at least 90, which rules out overlong forms. After F4 it
    // must be at most 8F, which caps the value at U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 to FF can never start a sequence.
    return {};
  }

  std::size_t length = 1;
  for (std::size_t i = 0; i < needed; ++i) {
    const std::size_t at = offset + length;
    // `length` counts only the bytes accepted so far, so E2 followed by 'A' consumes just E2, and
    // 'A' is decoded next.
    if (at >= text.size()) return {kReplacementCharacter, length, false};
    const std::uint8_t next = byte(at);
    const std::uint8_t min = i == 0 ? low : 0x80;
    const std::uint8_t max = i == 0 ? high : 0xBF;
    if (next < min || next > max) return {kReplacementCharacter, length, false};
    // Each continuation byte adds six bits. For C3 A9, (0x03 << 6) | 0x29 gives 0xE9.
    value = (value << 6) | (next & 0x3F);
    ++length;
  }
  return {value, length, true};
}

bool is_valid_utf8(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    // ASCII bytes are skipped without calling the decoder.
    if (static_cast<std::uint8_t>(text[offset]) < 0x80) {
      ++offset;
      continue;
    }
    const DecodedCodePoint decoded = decode_code_point(text, offset);
    if (!decoded.valid) return false;
    offset += decoded.length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  // Valid input is returned as it is, without being re-encoded.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const DecodedCodePoint decoded = decode_code_point(bytes, offset);
    if (decoded.valid) {
      out.append(bytes.substr(offset, decoded.length));
    } else {
      // Each rejected prefix becomes one U+FFFD. The bytes after it are decoded afresh.
      append_utf8(out, kReplacementCharacter);
    }
    offset += decoded.length;
  }
  return out;
}

// Picks the encoding length from the range of `cp`, so U+00E9 gives C3 A9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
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

}  // namespace vorlen::memory::source
