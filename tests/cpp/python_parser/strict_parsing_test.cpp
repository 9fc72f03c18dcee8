// Strict parsing: earliest problem selection, fixed texts, line and byte-column locations.
#include <gtest/gtest.h>

#include <string>

#include "facts/parsing/helpers/failures.hpp"
#include "facts/parsing/main/parse_expression_strict.hpp"
#include "facts/parsing/main/parse_strict.hpp"

namespace vorlen::facts::parsing {
namespace {

// Parses at major version 3 with the given minor. If the source unexpectedly parses, it records a
// non-fatal test failure and returns a default ParseFailure, so the caller's own field checks also
// fail instead of reading an absent error.
ParseFailure failure_of(std::string_view source, int minor) {
  auto r = parse_strict(source, 3, static_cast<std::uint8_t>(minor));
  EXPECT_FALSE(r.ok()) << source;
  return r.ok() ? ParseFailure{} : r.error();
}

// An empty source is not an error. It yields a module whose body has no statements.
TEST(StrictParsing, EmptySourceParses) {
  auto r = parse_strict("", 3, 12);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->body().empty());
}

TEST(StrictParsing, OldPrintStatementIsASyntaxError) {
  // Column 6 is the zero-based byte offset of the `1` after `print `. The error points at the
  // token that cannot follow the name, not at `print` itself.
  const ParseFailure f = failure_of("print 1\n", 12);
  EXPECT_EQ(f.line, 1u);
  EXPECT_EQ(f.column, 6u);
  EXPECT_EQ(f.message, "invalid syntax");
}

TEST(StrictParsing, MatchNeedsTarget310) {
  const std::string source = "match x:\n    case 1:\n        pass\n";
  const ParseFailure f = failure_of(source, 9);
  EXPECT_EQ(f.line, 1u);
  EXPECT_EQ(f.column, 0u);
  EXPECT_NE(f.message.find("require Python 3.10"), std::string::npos);
  EXPECT_TRUE(parse_strict(source, 3, 10).ok());
}

TEST(StrictParsing, UnsupportedSyntaxRecordedBeforeALaterSyntaxError) {
  // The match is recognised before its broken case stops the parse.
  const ParseFailure broken_case = failure_of("match x:\n    case (:\n        pass\n", 9);
  EXPECT_EQ(broken_case.line, 1u);
  EXPECT_NE(broken_case.message.find("match statements"), std::string::npos);
  // The walrus is recorded before the missing parenthesis is found at the end.
  const ParseFailure unclosed = failure_of("x = 0\nf(y := 1\n", 7);
  EXPECT_EQ(unclosed.line, 2u);
  EXPECT_EQ(unclosed.column, 2u);
  EXPECT_NE(unclosed.message.find("assignment expressions"), std::string::npos);
  // With target 3.8 the unclosed parenthesis is the only problem.
  EXPECT_EQ(failure_of("x = 0\nf(y := 1\n", 8).message, "'(' was never closed");
}

TEST(StrictParsing, EarliestProblemWinsAndTiesGoToTheSmallerMessage) {
  python_parser::ParseResult parsed;
  parsed.syntax_errors.push_back({5, 6, "zeta"});
  parsed.syntax_errors.push_back({9, 9, "alpha"});
  parsed.unsupported.push_back({5, 5, "beta"});
  auto f = earliest_failure("0123456789", parsed);
  ASSERT_TRUE(f.has_value());
  // 'zeta' and 'beta' both start at offset 5, so the smaller message wins. 'alpha' sorts first but
  // starts later, at 9.
  EXPECT_EQ(f->message, "beta");
  EXPECT_EQ(f->column, 5u);
  // An unsupported problem that starts earlier wins over every syntax error.
  parsed.unsupported.push_back({2, 3, "zzz"});
  EXPECT_EQ(earliest_failure("0123456789", parsed)->message, "zzz");
  // Bytes compare unsigned: a high byte sorts after ASCII.
  python_parser::ParseResult ties;
  ties.syntax_errors.push_back({1, 1, "\xc3\xa9"});
  ties.syntax_errors.push_back({1, 1, "z"});
  EXPECT_EQ(earliest_failure("ab", ties)->message, "z");
  // With no recorded problems, the result is an empty optional.
  EXPECT_FALSE(earliest_failure("ab", python_parser::ParseResult{}).has_value());
}

TEST(StrictParsing, OffsetAtTheEndOfTheSource) {
  python_parser::ParseResult parsed;
  parsed.syntax_errors.push_back({100, 100, "end"});
  auto without_newline = earliest_failure("a\nbcd", parsed);
  EXPECT_EQ(without_newline->line, 2u);
  EXPECT_EQ(without_newline->column, 3u);
  auto with_newline = earliest_failure("a\nbcd\n", parsed);
  EXPECT_EQ(with_newline->line, 3u);
  EXPECT_EQ(with_newline->column, 0u);
}

TEST(StrictParsing, ColumnsCountBytes) {
  // 'é' is two bytes: the error right after it is at column 2.
  const ParseFailure f = failure_of("\xc3\xa9 $\n", 13);
  // "\xc3\xa9 $" holds the two-byte character, a space, then `$` at byte 3.
  EXPECT_EQ(f.column, 3u);
  const ParseFailure g = failure_of("x = '\xc3\xa9' $\n", 13);
  EXPECT_EQ(g.column, 9u);
}

// brackets(n) wraps `1` in n parentheses. indented(levels) nests `if` statements, each indented
// one more space, with `pass` at the innermost depth. Up to 200 brackets and 99 indentation levels
// are accepted. A 20000-clause elif chain must still parse, so long chains are not treated as deep
// nesting.
TEST(StrictParsing, DeepInputsGiveTheFixedOutcomes) {
  auto brackets = [](int n) {
    return "x = " + std::string(static_cast<std::size_t>(n), '(') + "1" + std::string(static_cast<std::size_t>(n), ')');
  };
  auto indented = [](int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += std::string(static_cast<std::size_t>(i), ' ') + "if x:\n";
    return s + std::string(static_cast<std::size_t>(levels), ' ') + "pass\n";
  };
  EXPECT_TRUE(parse_strict(brackets(199), 3, 13).ok());
  EXPECT_TRUE(parse_strict(brackets(200), 3, 13).ok());
  EXPECT_FALSE(parse_strict(brackets(201), 3, 13).ok());
  EXPECT_TRUE(parse_strict(indented(99), 3, 13).ok());
  EXPECT_EQ(failure_of(indented(100), 13).message, "too many levels of indentation");
  std::string elifs = "if x:\n    pass\n";
  for (int i = 0; i < 20000; ++i) elifs += "elif x:\n    pass\n";
  EXPECT_TRUE(parse_strict(elifs, 3, 13).ok());
}

TEST(StrictParsing, NestingFailsWithTheFixedText) {
  std::string nots = "x = ";
  // 5000 chained `not` operators pass the tokenizer's limits but still exceed the parser's nesting
  // limit.
  for (int i = 0; i < 5000; ++i) nots += "not ";
  const ParseFailure f = failure_of(nots + "y\n", 13);
  EXPECT_EQ(f.message, "Source is too deeply nested");
}

// Major 2 and version 3.0 both read as 3.7, so the walrus is refused. 3.99 and 4.0 both read as
// 3.14, so the t-string is accepted, while 3.13 refuses it.
TEST(StrictParsing, TargetsOutsideTheGrammarRange) {
  // Below 3.7 reads as 3.7, above 3.14 as 3.14.
  EXPECT_FALSE(parse_strict("(x := 1)\n", 2, 7).ok());
  EXPECT_FALSE(parse_strict("(x := 1)\n", 3, 0).ok());
  EXPECT_TRUE(parse_strict("t'x'\n", 3, 99).ok());
  EXPECT_TRUE(parse_strict("t'x'\n", 4, 0).ok());
  EXPECT_FALSE(parse_strict("t'x'\n", 3, 13).ok());
}

TEST(StrictParsing, ExpressionVariant) {
  // The union expression parses as a single BinOp at the top.
  auto ok = parse_expression_strict("Widget | None", 3, 12);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->expression().kind, python_parser::ExprKind::BinOp);
  auto bad = parse_expression_strict("x = 1", 3, 12);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().line, 1u);
  EXPECT_FALSE(parse_expression_strict("x := 1", 3, 7).ok());
}

TEST(StrictParsing, ParsedModuleKeepsTokensAndComments) {
  auto r = parse_strict("x = 1  # note\n", 3, 12);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->comments().size(), 1u);
  // The comment range covers exactly "# note": it starts at `#` and stops before the line feed.
  // The token list still ends with EndMarker.
  EXPECT_EQ(r->source().substr(r->comments()[0].start, r->comments()[0].end - r->comments()[0].start), "# note");
  EXPECT_EQ(r->tokens().back().kind, python_parser::TokenKind::EndMarker);
}

}  // namespace
}  // namespace vorlen::facts::parsing
