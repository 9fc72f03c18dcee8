// Tokenizer: token kinds and ranges, indentation, numbers, strings, f-strings and its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "python_parser/helpers/tokenizer.hpp"

namespace vorlen::python_parser {
namespace {

using detail::TokenizerOutput;

TokenizerOutput run(std::string_view source) {
  TokenizerOutput out;
  detail::tokenize(source, 0, static_cast<std::uint32_t>(source.size()), out);
  return out;
}

// "KIND:text" for each token, with the fixed spelling of operators and keywords.
std::string show(std::string_view source) {
  const TokenizerOutput out = run(source);
  std::string s;
  for (const Token& t : out.tokens) {
    if (!s.empty()) s += ' ';
    switch (t.kind) {
      case TokenKind::Name:
      case TokenKind::Number:
      case TokenKind::String:
      case TokenKind::FStringStart:
      case TokenKind::FStringMiddle:
      case TokenKind::FStringEnd:
        s += token_kind_name(t.kind);
        s += ':';
        s += source.substr(t.start, t.end - t.start);
        break;
      default:
        s += token_kind_name(t.kind);
    }
  }
  if (!out.errors.empty()) s += " !" + out.errors[0].message;
  return s;
}

TEST(Tokenizer, LogicalLinesAndIndentation) {
  EXPECT_EQ(show(""), "ENDMARKER");
  EXPECT_EQ(show("x = 1\n"), "NAME:x = NUMBER:1 NEWLINE ENDMARKER");
  // The last line needs no line feed; blank and comment-only lines are no logical lines.
  EXPECT_EQ(show("if a:\n    b\n\n  # c\n    d"),
            "if NAME:a : NEWLINE INDENT NAME:b NEWLINE NAME:d NEWLINE DEDENT ENDMARKER");
  // Inside brackets line breaks and indentation do not count.
  EXPECT_EQ(show("(a,\n      b)\n"), "( NAME:a , NAME:b ) NEWLINE ENDMARKER");
  // A lone carriage return and CRLF end lines too.
  EXPECT_EQ(show("a\rb\r\nc"), "NAME:a NEWLINE NAME:b NEWLINE NAME:c NEWLINE ENDMARKER");
  // A backslash joins lines.
  EXPECT_EQ(show("a = \\\n  1\n"), "NAME:a = NUMBER:1 NEWLINE ENDMARKER");
}

TEST(Tokenizer, IndentationErrors) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"if a:\n        b\n    c\n", "unindent does not match any outer indentation level"},
      {"if a:\n\tb\n        c\n", "inconsistent use of tabs and spaces in indentation"},
      {"x = \\ 1\n", "unexpected character after line continuation character"},
      {"x = (1,\n", "'(' was never closed"},
      {"x = [1)\n", "closing parenthesis ')' does not match opening parenthesis '['"},
      {"x)\n", "unmatched ')'"},
      {"x = $\n", "invalid character '$' (U+0024)"},
      {"x = a\xe2\x82\xac\n", "invalid character '\xe2\x82\xac' (U+20AC)"},
  };
  for (const Case& c : cases) {
    const TokenizerOutput out = run(c.source);
    ASSERT_EQ(out.errors.size(), 1u) << c.source;
    EXPECT_EQ(out.errors[0].message, c.message) << c.source;
    EXPECT_EQ(out.tokens.back().kind, TokenKind::Error) << c.source;
  }
}

TEST(Tokenizer, LevelLimits) {
  // 99 indentation levels are fine, the 100th is refused.
  auto nested = [](int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += std::string(static_cast<std::size_t>(i), ' ') + "if x:\n";
    s += std::string(static_cast<std::size_t>(levels), ' ') + "pass\n";
    return s;
  };
  EXPECT_TRUE(run(nested(99)).errors.empty());
  const TokenizerOutput deep = run(nested(100));
  ASSERT_EQ(deep.errors.size(), 1u);
  EXPECT_EQ(deep.errors[0].message, "too many levels of indentation");
  // 200 open brackets are fine, the 201st is refused.
  EXPECT_TRUE(run(std::string(200, '(') + std::string(200, ')')).errors.empty());
  const TokenizerOutput brackets = run(std::string(201, '[') + std::string(201, ']'));
  ASSERT_EQ(brackets.errors.size(), 1u);
  EXPECT_EQ(brackets.errors[0].message, "too many nested parentheses");
}

TEST(Tokenizer, Numbers) {
  const char* valid[] = {"0", "00", "0_0", "1_000", "0x_ff", "0o17", "0b1_0", "1.", ".5", "1e5", "1E-5_0",
                         "1.5j", "09.5", "09j", "1_0e1_0"};
  for (const char* v : valid) {
    const TokenizerOutput out = run(v);
    EXPECT_TRUE(out.errors.empty()) << v;
    EXPECT_EQ(out.tokens[0].kind, TokenKind::Number) << v;
    EXPECT_EQ(out.tokens[0].end, std::string_view(v).size()) << v;
  }
  // A keyword may follow a number directly; other letters may not.
  EXPECT_EQ(show("1if x else 2"), "NUMBER:1 if NAME:x else NUMBER:2 NEWLINE ENDMARKER");
  EXPECT_EQ(show("1else"), "NUMBER:1 else NEWLINE ENDMARKER");
  const char* invalid[] = {"1_", "1__0", "0x", "0b2", "0o8", "012", "1e", "1e+", "1abc", "0x1g"};
  for (const char* v : invalid) EXPECT_EQ(run(v).errors.size(), 1u) << v;
  EXPECT_EQ(run("012").errors[0].message,
            "leading zeros in decimal integer literals are not permitted; use an 0o prefix for octal integers");
  EXPECT_EQ(run("0b102").errors[0].message, "invalid digit '2' in binary literal");
}

TEST(Tokenizer, StringsAndPrefixes) {
  EXPECT_EQ(show("b'x' Rb\"y\" u'z' rB'''w'''"),
            "STRING:b'x' STRING:Rb\"y\" STRING:u'z' STRING:rB'''w''' NEWLINE ENDMARKER");
  // Invalid prefixes are names followed by a string.
  EXPECT_EQ(show("ur'x'"), "NAME:ur STRING:'x' NEWLINE ENDMARKER");
  EXPECT_EQ(show("'a\\'b' '''c\n'd'''"), "STRING:'a\\'b' STRING:'''c\n'd''' NEWLINE ENDMARKER");
  EXPECT_EQ(run("'abc\n").errors[0].message, "unterminated string literal");
  EXPECT_EQ(run("'''abc\n").errors[0].message, "unterminated triple-quoted string literal");
  const Token s = run("rb'x'").tokens[0];
  EXPECT_EQ(s.flags, token_flags::kRaw | token_flags::kBytes);
  EXPECT_EQ(s.extra, 2);
}

TEST(Tokenizer, FStrings) {
  EXPECT_EQ(show("f'a{b!r:>{w}}c{{d}}'"),
            "FSTRING_START:f' FSTRING_MIDDLE:a { NAME:b ! NAME:r : FSTRING_MIDDLE:> { NAME:w } } "
            "FSTRING_MIDDLE:c{{d}} FSTRING_END:' NEWLINE ENDMARKER");
  // Quotes may be reused inside fields, and fields may span lines and hold comments.
  EXPECT_EQ(show("f'{'x'}'"), "FSTRING_START:f' { STRING:'x' } FSTRING_END:' NEWLINE ENDMARKER");
  const TokenizerOutput out = run("f'''{x # note\n}'''");
  EXPECT_TRUE(out.errors.empty());
  ASSERT_EQ(out.comments.size(), 1u);
  EXPECT_EQ(out.comments[0].start, 7u);
  EXPECT_EQ(out.comments[0].end, 13u);
  // `:=` at the level of a field starts its format specification.
  EXPECT_EQ(show("f'{x:=1}'"), "FSTRING_START:f' { NAME:x : FSTRING_MIDDLE:=1 } FSTRING_END:' NEWLINE ENDMARKER");
  // A named escape's braces are no field.
  EXPECT_EQ(show("f'\\N{DASH}'"), "FSTRING_START:f' FSTRING_MIDDLE:\\N{DASH} FSTRING_END:' NEWLINE ENDMARKER");
  EXPECT_EQ(run("f'}'").errors[0].message, "f-string: single '}' is not allowed");
  EXPECT_EQ(run("f'abc").errors[0].message, "unterminated f-string literal");
  EXPECT_EQ(run("f'{a:{b:{c:{d}}}}'").errors[0].message, "f-string: expressions nested too deeply");
}

TEST(Tokenizer, CommentsAreKeptApart) {
  const TokenizerOutput out = run("# first\nx = 1  # second\n# last");
  ASSERT_EQ(out.comments.size(), 3u);
  EXPECT_EQ(out.comments[1].start, 15u);
  EXPECT_EQ(out.comments[1].end, 23u);
  EXPECT_EQ(out.comments[2].end, 30u);
  for (const Token& t : out.tokens) EXPECT_NE(t.kind, TokenKind::Comment);
}

TEST(Tokenizer, StopsQuietlyAtTheLimit) {
  // Text past the limit is unreadable: no error of the tokenizer's own for the cut string.
  const std::string_view source("x = 'abc\0def'\n", 14);
  TokenizerOutput out;
  detail::tokenize(source, 0, 8, out);
  EXPECT_TRUE(out.errors.empty());
  EXPECT_EQ(out.tokens.back().kind, TokenKind::Error);
  EXPECT_EQ(out.tokens.back().start, 8u);
}

}  // namespace
}  // namespace vorlen::python_parser
