// ICU-backed identifier classes, normal forms and character names.
#include "python_parser/helpers/unicode.hpp"

#include <unicode/errorcode.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vorlen::python_parser::unicode {

// Decodes and encodes single UTF-8 code points, scans identifiers, normalises to NFKC, looks up
// characters by name, finds the first ill-formed UTF-8 byte and tests printability, with ICU
// answering the Unicode property questions. decode and append_utf8 use plain bit arithmetic and
// check nothing: decode reads up to three bytes past `i` with no length check, so its text must
// already be well-formed UTF-8, for example text for which first_invalid_utf8 returns the full
// size. scan_identifier walks the text with decode and the two XID tests. nfkc and character_named
// report an ICU failure by returning the input unchanged or no character.
char32_t decode(std::string_view text, std::size_t i, std::size_t& length) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    length = 1;
    return b0;
  }
  // Masks continuation byte k down to its six payload bits, dropping the leading 10 marker.
  auto cont = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]) & 0x3F); };
  if (b0 < 0xE0) {
    length = 2;
    // For C3 A9, (0x03 << 6) | 0x29 gives U+00E9.
    return (static_cast<char32_t>(b0 & 0x1F) << 6) | cont(1);
  }
  if (b0 < 0xF0) {
    length = 3;
    return (static_cast<char32_t>(b0 & 0x0F) << 12) | (cont(1) << 6) | cont(2);
  }
  length = 4;
  return (static_cast<char32_t>(b0 & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

// Chooses the form by range: below 0x80 takes one byte, below 0x800 two, below 0x10000 three, and
// anything else four.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // For U+20AC, 0xE0|0x2, 0x80|0x02 and 0x80|0x2C give E2 82 AC.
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

bool is_xid_start(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_START); }
bool is_xid_continue(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_CONTINUE); }

std::size_t scan_identifier(std::string_view text) {
  std::size_t i = 0;
  bool first = true;
  while (i < text.size()) {
    std::size_t len = 1;
    const char32_t c = decode(text, i, len);
    // '_' is tested on its own because it is XID_Continue but not XID_Start.
    const bool ok = first ? (c == '_' || is_xid_start(c)) : is_xid_continue(c);
    // Returns the byte offset of the failing character, so "a1-" gives 2 and "1a" gives 0; an
    // empty text gives 0.
    if (!ok) return i;
    first = false;
    i += len;
  }
  return i;
}

std::string nfkc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* norm = icu::Normalizer2::getNFKCInstance(status);
  // Any ICU failure returns the text unchanged, so a failed normalisation looks the same as an
  // identifier that was already normal.
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString output = norm->normalize(input, status);
  if (U_FAILURE(status)) return std::string(text);
  std::string result;
  output.toUTF8String(result);
  return result;
}

std::optional<char32_t> character_named(std::string_view name) {
  // Names that are empty or longer than 256 bytes are rejected before any upper-casing or lookup.
  if (name.empty() || name.size() > 256) return std::nullopt;
  std::string upper(name);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    // Names are ASCII; anything else cannot name a character.
    if (static_cast<unsigned char>(ch) >= 0x80) return std::nullopt;
  }
  UErrorCode status = U_ZERO_ERROR;
  // The formal name is tried first; if that fails, the status is reset and the same spelling is
  // looked up as a name alias.
  UChar32 c = u_charFromName(U_UNICODE_CHAR_NAME, upper.c_str(), &status);
  if (U_SUCCESS(status) && c >= 0) return static_cast<char32_t>(c);
  status = U_ZERO_ERROR;
  c = u_charFromName(U_CHAR_NAME_ALIAS, upper.c_str(), &status);
  if (U_SUCCESS(status) && c >= 0) return static_cast<char32_t>(c);
  return std::nullopt;
}

std::size_t first_invalid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // Fast path over ASCII, eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      __builtin_memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char b0 = p[i];
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    // The lo and hi bounds apply only to the second byte. Under the UTF-8 standard, the narrower
    // bounds after E0, ED, F0 and F4 exclude overlong forms, surrogates and code points above
    // U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
    } else if (b0 == 0xE0) {
      len = 3;
      lo = 0xA0;
    } else if (b0 >= 0xE1 && b0 <= 0xEC) {
      len = 3;
    } else if (b0 == 0xED) {
      len = 3;
      hi = 0x9F;
    } else if (b0 >= 0xEE && b0 <= 0xEF) {
      len = 3;
    } else if (b0 == 0xF0) {
      len = 4;
      lo = 0x90;
    } else if (b0 >= 0xF1 && b0 <= 0xF3) {
      len = 4;
    } else if (b0 == 0xF4) {
      len = 4;
      hi = 0x8F;
    } else {
      // C0, C1, F5 to FF and stray continuation bytes cannot start a sequence.
      return i;
    }
    if (i + len > n) return i;
    // For ED A0 80, a surrogate, A0 is above the 9F bound, so the offset of ED is returned; a
    // sequence cut short by the end of the text is also reported at its lead byte.
    if (p[i + 1] < lo || p[i + 1] > hi) return i;
    for (std::size_t k = 2; k < len; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return i;
    }
    i += len;
  }
  return n;
}

bool is_printable(char32_t c) {
  const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
  switch (type) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    case U_SPACE_SEPARATOR:
      // Of the space separators only the ASCII space counts as printable, so U+00A0 gives false.
      return c == ' ';
    default:
      return true;
  }
}

}  // namespace vorlen::python_parser::unicode
