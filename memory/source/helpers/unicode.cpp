// Character properties and lower-case mappings through ICU.
#include "memory/source/helpers/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <memory>

#include "memory/source/helpers/utf8.hpp"
#include "support/panic.hpp"

namespace vorlen::memory::source {
namespace {

// Lets the unique_ptr release the map through ICU's close call.
struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// One shared map for the root locale ("" is root; a null locale would mean the
// process default, which could be Turkish). Case mapping only reads it.
const UCaseMap* root_case_map() {
  // A function-local static, so the map is opened once on the first call, with initialisation safe
  // across threads. The map lives until the program exits.
  static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, CaseMapCloser> made(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
    // A map that cannot be opened stops the program instead of returning a null map to the
    // case-mapping calls.
    if (U_FAILURE(status) || made == nullptr) support::panic("ICU case map could not be opened");
    return made;
  }();
  return map.get();
}

// An empty text counts as ASCII.
bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Only 'A' to 'Z' change. Every other byte, including UTF-8 lead and continuation bytes, passes
// through as it is.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string icu_lower(std::string_view text) {
  // Keeps the length and the buffer size, which is the length plus 16, within int32_t for ICU.
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 4)) support::panic("text too long for ICU case mapping");
  // First guess: the input size plus 16 bytes. Lower-casing can make UTF-8 longer.
  std::string out(text.size() + 16, '\0');
  // On overflow, ICU reports the exact length it needs, so the second attempt is sized to that
  // length and should succeed.
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucasemap_utf8ToLower(root_case_map(), out.data(), static_cast<int32_t>(out.size()),
                                                text.data(), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) support::panic("ICU lower-case mapping failed");
    // Cuts the buffer down to the bytes ICU actually wrote.
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  support::panic("ICU lower-case mapping did not settle");
}

}  // namespace

bool is_white_space(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE); }

// Alphabetic characters count, and so do decimal digits, letter numbers such as Roman numerals,
// and other numbers such as '²'.
bool is_alphanumeric(char32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

std::string_view trim(std::string_view text) {
  std::size_t start = 0;
  // Stops at the first invalid sequence or non-space code point, so invalid bytes are never
  // trimmed.
  while (start < text.size()) {
    const DecodedCodePoint decoded = decode_code_point(text, start);
    if (!decoded.valid || !is_white_space(decoded.code_point)) break;
    start += decoded.length;
  }
  // Walk forward from the start, remembering where the last non-space ends, so
  // that no backward UTF-8 decoding is needed.
  std::size_t end = start;
  std::size_t offset = start;
  while (offset < text.size()) {
    const DecodedCodePoint decoded = decode_code_point(text, offset);
    offset += decoded.length;
    // `end` moves past any code point that is not white space, so " a  " gives start 1 and end 2,
    // which is "a".
    if (!decoded.valid || !is_white_space(decoded.code_point)) end = offset;
  }
  return text.substr(start, end - start);
}

void append_lowercase_context_free(std::string& out, char32_t cp) {
  // ASCII is mapped without ICU.
  if (cp < 0x80) {
    out.push_back(ascii_lower(static_cast<char>(cp)));
    return;
  }
  // A character mapped alone has no neighbours, so no contextual rule can apply.
  std::string single;
  append_utf8(single, cp);
  out += icu_lower(single);
}

std::string lowercase_context_free(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const DecodedCodePoint decoded = decode_code_point(text, offset);
    if (decoded.valid) {
      append_lowercase_context_free(out, decoded.code_point);
    } else {
      // Invalid bytes are copied through unchanged, as many as the decoder consumed.
      out.append(text.substr(offset, decoded.length));
    }
    offset += decoded.length;
  }
  return out;
}

std::string lowercase_full(std::string_view text) {
  // Whole-text mapping through ICU can apply contextual rules, which `lowercase_context_free`
  // rules out. Pure ASCII takes the byte loop instead.
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
  }
  return icu_lower(text);
}

}  // namespace vorlen::memory::source
