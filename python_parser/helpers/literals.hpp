// Values of literals: escape decoding of string and bytes text, integer and float values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlen::python_parser::detail {

struct EscapeError {
  std::uint32_t offset = 0;  // offset within the decoded text where the bad escape starts
  std::uint32_t length = 0;
  std::string message;
};

enum class TextKind : std::uint8_t { Str, Bytes };

// Whether decoding the text could change it (a backslash or a carriage return).
bool needs_decoding(std::string_view text, bool raw);

// Decodes the body of a literal (between its quotes) into `out` (appended). Carriage
// returns become line feeds as CPython's reading does; raw text keeps backslashes;
// `braces` halves `{{` and `}}` (f-string literal text). False with `error` set on a bad
// escape or, for bytes, a non-ASCII character.
bool decode_literal(std::string_view text, TextKind kind, bool raw, bool braces, std::string& out,
                    EscapeError& error);

struct IntValue {
  bool fits = false;  // false: larger than 64 bits
  std::uint64_t value = 0;
};

// Value of an integer literal as the tokenizer accepted it (prefixes and underscores allowed).
IntValue integer_value(std::string_view text);

// Value of a float literal, or of an imaginary literal without its 'j'. Out-of-range values
// become infinity or zero as in CPython.
double float_value(std::string_view text);

}  // namespace vorlen::python_parser::detail
