// UTF-8 decoding and the Unicode questions of the memory side, answered by ICU in the root locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlen::support::unicode {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One step of decoding after the well-formed sequences of the Unicode
// standard: a well-formed sequence gives its code point and length; an
// ill-formed one gives valid == false and the length of its maximal subpart
// (at least one byte), which is what one U+FFFD replaces.
struct Decoded {
  char32_t code_point = kReplacementCharacter;
  std::size_t length = 1;
  bool valid = false;
};

// The character at text[offset]; offset < text.size().
Decoded decode(std::string_view text, std::size_t offset);
// The character that ends just before `offset` (0 < offset <= text.size()).
Decoded decode_before(std::string_view text, std::size_t offset);
bool is_valid_utf8(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD, one per maximal subpart.
std::string lossy_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t code_point);

// Whether the offset is the end of the text or not inside a multi-byte sequence.
inline bool is_boundary(std::string_view text, std::size_t offset) {
  return offset >= text.size() || (static_cast<std::uint8_t>(text[offset]) & 0xC0) != 0x80;
}
// The slice when start <= end <= size and both are character boundaries, else empty.
std::string_view valid_slice(std::string_view text, std::uint64_t start, std::uint64_t end);

// The White_Space property.
bool is_white_space(char32_t code_point);
// The Uppercase property.
bool is_uppercase(char32_t code_point);
// The Alphabetic property or a numeric general category (Nd, Nl, No).
bool is_alphanumeric(char32_t code_point);
// A numeric general category (Nd, Nl, No).
bool is_numeric(char32_t code_point);

// Neither a control, format, surrogate, private-use or unassigned character
// (Cc, Cf, Cs, Co, Cn), nor a line or paragraph separator, nor a space
// separator other than U+0020.
bool is_printable(char32_t code_point);
// The Grapheme_Extend property (combining marks, U+200C and the like).
bool is_grapheme_extend(char32_t code_point);

// Without leading and trailing White_Space characters; ill-formed bytes count
// as ordinary characters.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// The full lower-case mapping of one character on its own, without context
// ("Σ" always gives "σ", "İ" gives "i̇"), appended as UTF-8.
void append_lowercase_context_free(std::string& out, char32_t code_point);
// Every character of a UTF-8 text mapped on its own, as above; ill-formed bytes are kept.
std::string lowercase_context_free(std::string_view text);
// The default full lower-case conversion of a whole UTF-8 text, with the
// context of Final_Sigma ("ΟΔΟΣ" gives "οδος").
std::string lowercase_full(std::string_view text);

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

}  // namespace vorlen::support::unicode
