// Escape decoding and numeric values of literals, following CPython's rules.
#include "python_parser/helpers/literals.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

#include "python_parser/helpers/unicode.hpp"

namespace vorlen::python_parser::detail {

namespace {

// Value of one hexadecimal digit in either case, or -1. integer_value also uses it for decimal,
// octal and binary digits and relies on the literal being one the tokenizer accepted for its base.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Fills `error` with the span [at, at + len) of the input text and returns false, so each error
// path in decode_literal can be a single return statement.
bool fail(EscapeError& error, std::size_t at, std::size_t len, std::string message) {
  error.offset = static_cast<std::uint32_t>(at);
  error.length = static_cast<std::uint32_t>(len);
  error.message = std::move(message);
  return false;
}

}  // namespace

// With raw set, only a carriage return counts. When this returns false, decode_literal would copy
// the text unchanged.
bool needs_decoding(std::string_view text, bool raw) {
  for (char c : text) {
    if (c == '\r' || (c == '\\' && !raw)) return true;
  }
  return false;
}

// Walks the text once and appends as it goes, so on failure `out` already holds what was decoded
// before the bad escape. For bytes, any byte at or above 0x80 is refused before anything else,
// even in raw text.
bool decode_literal(std::string_view text, TextKind kind, bool raw, bool braces, std::string& out,
                    EscapeError& error) {
  const bool bytes = kind == TextKind::Bytes;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (bytes && static_cast<unsigned char>(c) >= 0x80) {
      return fail(error, i, 1, "bytes can only contain ASCII literal characters");
    }
    if (c == '\r') {
      // Line breaks inside literals read as line feeds.
      out.push_back('\n');
      // \r\n and a lone \r each become one \n, so \r\r\n gives two line feeds.
      i += (i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    // Only a doubled brace is halved. A single brace falls through to the plain-character case
    // below.
    if (braces && (c == '{' || c == '}') && i + 1 < n && text[i + 1] == c) {
      out.push_back(c);
      i += 2;
      continue;
    }
    if (c != '\\' || raw) {
      out.push_back(c);
      ++i;
      continue;
    }
    // A backslash escape.
    const std::size_t start = i;
    // A backslash that is the last character of the text is kept as it is.
    if (i + 1 >= n) {
      out.push_back('\\');
      ++i;
      continue;
    }
    const char e = text[i + 1];
    i += 2;
    switch (e) {
      // Backslash-newline drops both characters. The \r case also swallows a following \n, so
      // backslash-CRLF vanishes whole.
      case '\n': break;  // line continuation
      case '\r':
        if (i < n && text[i] == '\n') ++i;
        break;
      case '\\': out.push_back('\\'); break;
      case '\'': out.push_back('\''); break;
      case '"': out.push_back('"'); break;
      case 'a': out.push_back('\a'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'v': out.push_back('\v'); break;
      // Takes up to three octal digits in all: this one and at most two more. In str the value is
      // appended as UTF-8, so \777 gives U+01FF. In bytes only the low eight bits are kept, so
      // \777 (511) becomes 0xFF.
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
        unsigned value = static_cast<unsigned>(e - '0');
        for (int k = 0; k < 2 && i < n && text[i] >= '0' && text[i] <= '7'; ++k, ++i) {
          value = value * 8 + static_cast<unsigned>(text[i] - '0');
        }
        if (bytes) {
          out.push_back(static_cast<char>(value & 0xFF));
        } else {
          unicode::append_utf8(out, value);
        }
        break;
      }
      case 'x': {
        // Needs exactly two hex digits. The reported span covers the backslash, the x and any hex
        // digits after them, at most four characters in all: for \x4g it is \x4, three characters.
        if (i + 2 > n || hex_digit(text[i]) < 0 || hex_digit(text[i + 1]) < 0) {
          std::size_t len = 2;
          while (start + len < n && len < 4 && hex_digit(text[start + len]) >= 0) ++len;
          return fail(error, start, len,
                      bytes ? "invalid \\x escape" : "(unicode error) truncated \\xXX escape");
        }
        const unsigned value = static_cast<unsigned>(hex_digit(text[i]) * 16 + hex_digit(text[i + 1]));
        i += 2;
        if (bytes) {
          out.push_back(static_cast<char>(value));
        } else {
          unicode::append_utf8(out, value);
        }
        break;
      }
      case 'u':
      case 'U': {
        if (bytes) {
          out.push_back('\\');
          out.push_back(e);
          break;
        }
        const std::size_t digits = e == 'u' ? 4 : 8;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < digits; ++k) {
          if (i + k >= n || hex_digit(text[i + k]) < 0) {
            return fail(error, start, 2 + k,
                        e == 'u' ? "(unicode error) truncated \\uXXXX escape"
                                 : "(unicode error) truncated \\UXXXXXXXX escape");
          }
          value = value * 16 + static_cast<std::uint32_t>(hex_digit(text[i + k]));
        }
        i += digits;
        // \U00110000 is refused with a ten-character span. Smaller values go to append_utf8.
        if (value > 0x10FFFF) {
          return fail(error, start, 2 + digits, "(unicode error) illegal Unicode character");
        }
        unicode::append_utf8(out, value);
        break;
      }
      case 'N': {
        if (bytes) {
          out.push_back('\\');
          out.push_back('N');
          break;
        }
        // The name must be in braces and non-empty. The lookup covers everything up to the first
        // '}', and an unknown name reports the whole \N{...}.
        if (i >= n || text[i] != '{') {
          return fail(error, start, 2, "(unicode error) malformed \\N character escape");
        }
        const std::size_t close = text.find('}', i + 1);
        if (close == std::string_view::npos || close == i + 1) {
          return fail(error, start, 2, "(unicode error) malformed \\N character escape");
        }
        const auto c32 = unicode::character_named(text.substr(i + 1, close - i - 1));
        if (!c32) {
          return fail(error, start, close + 1 - start, "(unicode error) unknown Unicode character name");
        }
        unicode::append_utf8(out, *c32);
        i = close + 1;
        break;
      }
      default:
        // An unknown escape keeps its backslash (CPython only warns).
        out.push_back('\\');
        // Stepping back one character makes the next pass read the escaped character as ordinary
        // text, so \q yields a backslash followed by q.
        i -= 1;
        break;
    }
  }
  return true;
}

// Chooses the base from a 0x, 0o or 0b prefix in either case; OR-ing with 0x20 lowercases the
// letter. It then accumulates digits, skipping underscores and stopping at the first non-digit. A
// bare 0, or 007, stays in base 10.
IntValue integer_value(std::string_view text) {
  unsigned base = 10;
  std::size_t i = 0;
  if (text.size() >= 2 && text[0] == '0') {
    const char p = static_cast<char>(text[1] | 0x20);
    if (p == 'x') base = 16;
    if (p == 'o') base = 8;
    if (p == 'b') base = 2;
    if (base != 10) i = 2;
  }
  IntValue result{true, 0};
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') continue;
    const int d = hex_digit(c);
    if (d < 0) break;
    const auto digit = static_cast<std::uint64_t>(d);
    // Tests for overflow without overflowing: value * base + digit fits only if value <= (max -
    // digit) / base. In base 10 with value 1844674407370955161, digit 5 passes and gives 2^64 - 1,
    // but digit 6 makes fits false and value 0.
    if (result.value > (max - digit) / base) {
      result.fits = false;
      result.value = 0;
      return result;
    }
    result.value = result.value * base + digit;
  }
  return result;
}

// Copies the literal without underscores into a NUL-terminated buffer. The buffer is on the stack
// for up to 127 characters and otherwise a heap string. from_chars then parses it without regard
// to the locale.
double float_value(std::string_view text) {
  char stack_buffer[128];
  std::string heap_buffer;
  char* buffer = stack_buffer;
  if (text.size() + 1 > sizeof stack_buffer) {
    heap_buffer.resize(text.size() + 1);
    buffer = heap_buffer.data();
  }
  std::size_t n = 0;
  for (char c : text) {
    if (c != '_') buffer[n++] = c;
  }
  buffer[n] = '\0';
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(buffer, buffer + n, value);
  (void)ptr;
  // from_chars leaves `value` unchanged on out-of-range, so only then does strtod_l reparse the
  // same buffer; that is why the buffer is NUL-terminated. The C locale is created once, on the
  // first such literal. For example, 1e400 becomes infinity.
  if (ec == std::errc::result_out_of_range) {
    // strtod in the C locale gives the same infinity or zero as CPython.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(buffer, nullptr, c_locale);
  }
  return value;
}

}  // namespace vorlen::python_parser::detail
