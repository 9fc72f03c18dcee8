// Tokens of Python source: kinds and byte ranges as the tokenizer produces them.
#pragma once

#include <cstdint>

namespace vorlen::python_parser {

enum class TokenKind : std::uint8_t {
  EndMarker,
  Name,
  Number,
  String,         // a whole string or bytes literal, prefix and quotes included
  Newline,        // end of a logical line (zero width at the end of the source when the line feed is missing)
  Indent,
  Dedent,
  FStringStart,   // prefix and opening quote of an f-string
  FStringMiddle,  // literal text inside an f-string or a format specification, as written
  FStringEnd,     // closing quote of an f-string
  TStringStart,
  TStringMiddle,
  TStringEnd,
  Comment,        // '#' up to, not including, the line break
  Error,          // where the tokenizer stopped on an error

  // Operators and delimiters.
  LPar, RPar, LSqb, RSqb, LBrace, RBrace,
  Colon, Comma, Semi, Dot, Ellipsis, At, RArrow, ColonEqual, Equal, Exclamation,
  Plus, Minus, Star, Slash, DoubleSlash, Percent, DoubleStar, VBar, Amper, Circumflex,
  Tilde, LeftShift, RightShift,
  Less, Greater, EqEqual, NotEqual, LessEqual, GreaterEqual, LessGreater,
  PlusEqual, MinusEqual, StarEqual, SlashEqual, DoubleSlashEqual, PercentEqual,
  DoubleStarEqual, AtEqual, VBarEqual, AmperEqual, CircumflexEqual, LeftShiftEqual,
  RightShiftEqual,

  // Keywords (soft keywords such as `match`, `case`, `type` and `_` stay names).
  KwFalse, KwNone, KwTrue, KwAnd, KwAs, KwAssert, KwAsync, KwAwait, KwBreak, KwClass,
  KwContinue, KwDef, KwDel, KwElif, KwElse, KwExcept, KwFinally, KwFor, KwFrom, KwGlobal,
  KwIf, KwImport, KwIn, KwIs, KwLambda, KwNonlocal, KwNot, KwOr, KwPass, KwRaise,
  KwReturn, KwTry, KwWhile, KwWith, KwYield,
};

// Flags of a token, by kind.
namespace token_flags {
// Name: holds non-ASCII characters (its identifier is NFKC-normalised).
inline constexpr std::uint8_t kNonAscii = 1;
// Number: the literal is a float, or an imaginary number.
inline constexpr std::uint8_t kFloat = 1;
inline constexpr std::uint8_t kImaginary = 2;
// String and FStringStart/TStringStart: prefix letters.
inline constexpr std::uint8_t kRaw = 1;
inline constexpr std::uint8_t kBytes = 2;
inline constexpr std::uint8_t kUnicode = 4;
inline constexpr std::uint8_t kTriple = 8;
// FStringMiddle/TStringMiddle: the text belongs to a format specification.
inline constexpr std::uint8_t kFormatSpec = 16;
// FStringMiddle/TStringMiddle: the text comes from a raw string.
inline constexpr std::uint8_t kRawMiddle = 32;
// String: the body holds a backslash or a carriage return (its value needs decoding).
inline constexpr std::uint8_t kEscapes = 64;
}  // namespace token_flags

struct Token {
  std::uint32_t start = 0;  // byte offset of the first byte
  std::uint32_t end = 0;    // byte offset just after the last byte
  TokenKind kind = TokenKind::EndMarker;
  std::uint8_t flags = 0;
  // String/FStringStart: byte length of the prefix; FStringEnd: quote size.
  std::uint16_t extra = 0;
};

// The source text of a token kind that has fixed spelling, or its category name.
const char* token_kind_name(TokenKind kind);

}  // namespace vorlen::python_parser
