// UTF-8 decoding by the Unicode standard's table of well-formed sequences; ICU for everything else.
#include "support/unicode.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <climits>
#include <memory>

#include "support/panic.hpp"

namespace vorlen::support::unicode {
namespace {

// The deleter that lets unique_ptr close an ICU case map with ucasemap_close.
struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// One shared map for the root locale ("" is root; a null locale would mean the
// process default, which could be Turkish). Case mapping only reads it.
const UCaseMap* root_case_map() {
  // A function-local static, so the lambda opens the map once, even when several threads reach it
  // first. An open that fails panics instead of leaving a null map.
  static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, CaseMapCloser> made(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
    if (U_FAILURE(status) || made == nullptr) support::panic("ICU case map could not be opened");
    return made;
  }();
  return map.get();
}

// Returns true for empty text. Any byte of 0x80 or more makes the text non-ASCII.
bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Only 'A' to 'Z' change. Every other byte, including those of 0x80 and above, passes through
// unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string icu_lower(std::string_view text) {
  // ICU takes int32_t sizes, and lower-casing can lengthen UTF-8, so this caps the input well
  // below that range.
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 4)) support::panic("text too long for ICU case mapping");
  // The 16 spare bytes absorb small growth. "İ" (2 bytes) lowers to "i̇" (3 bytes), which fits on
  // the first attempt.
  std::string out(text.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    // Each attempt passes the current buffer size; ICU returns the needed length even when the
    // buffer is too small.
    const int32_t length = ucasemap_utf8ToLower(root_case_map(), out.data(), static_cast<int32_t>(out.size()),
                                                text.data(), static_cast<int32_t>(text.size()), &status);
    // On overflow, the buffer is resized to exactly the length ICU reported, and the second
    // attempt should fit.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) support::panic("ICU lower-case mapping failed");
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  // Reached only when the second attempt overflows as well.
  support::panic("ICU lower-case mapping did not settle");
}

}  // namespace

// Requires offset < text.size(). Any lead byte outside the ranges below (0x80 to 0xC1, or 0xF5 and
// above) returns the default Decoded: one byte, U+FFFD, not valid.
Decoded decode(std::string_view text, std::size_t offset) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(offset);
  // ASCII bytes decode to themselves as one-byte characters.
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
    // After E0, a second byte below A0 would encode a value under U+0800 that fits in two bytes.
    if (lead == 0xE0) low = 0xA0;
    // After ED, a second byte above 9F would encode a surrogate from U+D800 to U+DFFF.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07;
    // After F0, a second byte below 90 would encode a value under U+10000.
    if (lead == 0xF0) low = 0x90;
    // After F4, a second byte above 8F would encode a value beyond U+10FFFF.
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  std::size_t length = 1;
  for (std::size_t i = 0; i < needed; ++i) {
    const std::size_t at = offset + length;
    // At the end of the text, length counts only the bytes already consumed. For example, a
    // trailing E2 82 gives length 2 and is replaced by a single U+FFFD.
    if (at >= text.size()) return {kReplacementCharacter, length, false};
    const std::uint8_t next = byte(at);
    // The offending byte is not counted, so the next step decodes from it. For E2 41, the result
    // has length 1, and 'A' follows as its own character.
    if (next < (i == 0 ? low : 0x80) || next > (i == 0 ? high : 0xBF)) return {kReplacementCharacter, length, false};
    // Each continuation byte adds six bits. For C3 A9: 0x03 << 6 = 0xC0, and 0xC0 | 0x29 = U+00E9.
    value = (value << 6) | (next & 0x3F);
    ++length;
  }
  return {value, length, true};
}

Decoded decode_before(std::string_view text, std::size_t offset) {
  // Requires offset > 0. The loop below moves back over continuation bytes, at most to offset - 4.
  std::size_t start = offset - 1;
  // A character is at most four bytes long.
  while (start > 0 && offset - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
  const Decoded decoded = decode(text, start);
  // The backward guess counts only if a valid sequence from start ends exactly at offset. For C3
  // A9 with offset 2, start becomes 0 and "é" is returned. A lone A9 gives a one-byte replacement
  // instead.
  if (decoded.valid && start + decoded.length == offset) return decoded;
  return {kReplacementCharacter, 1, false};
}

// Empty text is valid. ASCII bytes skip decode; any ill-formed sequence ends the scan with false.
bool is_valid_utf8(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    if (static_cast<std::uint8_t>(text[offset]) < 0x80) {
      ++offset;
      continue;
    }
    const Decoded decoded = decode(text, offset);
    if (!decoded.valid) return false;
    offset += decoded.length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  // Valid input is copied unchanged. Otherwise well-formed sequences are copied byte for byte, and
  // each ill-formed subpart becomes one U+FFFD: "a", E2 82, "b" gives "a", U+FFFD, "b".
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const Decoded decoded = decode(bytes, offset);
    if (decoded.valid) {
      out.append(bytes.substr(offset, decoded.length));
    } else {
      append_utf8(out, kReplacementCharacter);
    }
    // decode always reports at least one byte, so the loop always advances.
    offset += decoded.length;
  }
  return out;
}

// The thresholds 0x80, 0x800 and 0x10000 pick 1 to 4 bytes. For U+FFFD: 0xE0 | 0xF = EF, then 0x80
// | 0x3F = BF, then 0x80 | 0x3D = BD.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string_view valid_slice(std::string_view text, std::uint64_t start, std::uint64_t end) {
  // The range check comes first, so is_boundary is never asked about an offset past the end.
  if (start > end || end > text.size()) return {};
  // This rejects offsets that fall inside a multi-byte character. For "é" (2 bytes), the slice
  // from 0 to 1 gives empty.
  if (!is_boundary(text, start) || !is_boundary(text, end)) return {};
  return text.substr(start, end - start);
}

bool is_white_space(char32_t c) {
  // In ASCII, only the space and the bytes 0x09 to 0x0D (tab, LF, VT, FF, CR) count. Other
  // characters go to ICU's White_Space property.
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  const auto category = u_charType(static_cast<UChar32>(c));
  // Decided by general category. ASCII takes a shortcut that accepts only '0' to '9'.
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  // The Alphabetic property is checked first; numeric categories cover the rest.
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  return is_numeric(c);
}

bool is_printable(char32_t c) {
  // ASCII is printable from 0x20 to 0x7E. Above that, U+00A0 is a space separator and so is not
  // printable.
  if (c < 0x80) return c >= 0x20 && c < 0x7F;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

bool is_grapheme_extend(char32_t c) {
  // No ASCII character has Grapheme_Extend, so ICU is skipped.
  if (c < 0x80) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
}

std::string_view trim_start(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const Decoded decoded = decode(text, start);
    // Trimming stops at the first ill-formed byte or non-space character. The result is a view
    // into text, not a copy.
    if (!decoded.valid || !is_white_space(decoded.code_point)) break;
    start += decoded.length;
  }
  return text.substr(start);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const Decoded decoded = decode_before(text, end);
    // Steps backwards with decode_before. An ill-formed byte stops trimming, just as it does from
    // the front.
    if (!decoded.valid || !is_white_space(decoded.code_point)) break;
    end -= decoded.length;
  }
  return text.substr(0, end);
}

// Text made only of White_Space gives an empty view.
std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

void append_lowercase_context_free(std::string& out, char32_t c) {
  if (c < 0x80) {
    // ASCII needs no ICU call.
    out.push_back(ascii_lower(static_cast<char>(c)));
    return;
  }
  // Mapped alone, a character has no neighbours, so no contextual rule (such as
  // Final_Sigma) can apply: what remains is the full, unconditional mapping.
  std::string single;
  // Encoding the one character and lowering it alone keeps context-dependent rules from firing.
  append_utf8(single, c);
  out += icu_lower(single);
}

// "ΟΔΟΣ" gives "οδοσ" here, whereas lowercase_full gives "οδος". Ill-formed bytes are copied
// unchanged, not replaced.
std::string lowercase_context_free(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const Decoded decoded = decode(text, offset);
    if (decoded.valid) {
      append_lowercase_context_free(out, decoded.code_point);
    } else {
      out.append(text.substr(offset, decoded.length));
    }
    offset += decoded.length;
  }
  return out;
}

std::string lowercase_full(std::string_view text) {
  // All-ASCII text is lowered byte by byte. Anything else goes whole to ICU, so contextual rules
  // see their neighbours.
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
  }
  return icu_lower(text);
}

}  // namespace vorlen::support::unicode
