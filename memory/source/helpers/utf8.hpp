// UTF-8 validation, code point decoding and lossy decoding of byte strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlen::memory::source {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One step of decoding: a well-formed sequence gives its code point and length;
// an ill-formed one gives valid == false and the length of its maximal subpart
// (at least one byte), which is what one U+FFFD replaces.
struct DecodedCodePoint {
  char32_t code_point = kReplacementCharacter;
  std::size_t length = 1;
  bool valid = false;
};

// Decodes the sequence starting at text[offset]; offset must be < text.size().
DecodedCodePoint decode_code_point(std::string_view text, std::size_t offset);

bool is_valid_utf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD, one per maximal
// subpart (the Unicode recommendation, as WHATWG decoders do).
std::string lossy_utf8(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace vorlen::memory::source
