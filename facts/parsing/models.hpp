// Records of strict parsing: the failure, the parsed module and the parsed expression.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "python_parser/parse.hpp"

namespace vorlen::facts::parsing {

// The earliest problem of a rejected source.
struct ParseFailure {
  std::string message;
  std::uint32_t line = 1;    // 1-based, saturated at the 32-bit maximum
  std::uint32_t column = 0;  // bytes from the start of the line, saturated

  bool operator==(const ParseFailure&) const = default;
};

// Fixed texts of the strict parse.
inline constexpr std::string_view kNotAModule = "source did not parse as a module";
inline constexpr std::string_view kNotAnExpression = "source did not parse as a module";
inline constexpr std::string_view kSourceTooLarge = "source is too large";

// The nesting limit handed to the parser for every strict parse.
inline constexpr std::uint32_t kMaxNesting = 202;

// A module that parsed cleanly for its target version. It owns the parser's result: the
// tree, its own copy of the source, the tokens and the comments.
class ParsedModule {
 public:
  explicit ParsedModule(python_parser::ParseResult result) : result_(std::move(result)) {}

  const python_parser::Module& module() const { return *result_.module; }
  std::span<const python_parser::Stmt* const> body() const {
    return {result_.module->body.begin(), result_.module->body.size()};
  }
  std::span<const python_parser::Token> tokens() const { return result_.tokens; }
  std::span<const python_parser::Token> comments() const { return result_.comments; }
  // The parser's copy of the source, which every text of the tree points into.
  std::string_view source() const { return result_.source; }
  const python_parser::ParseResult& result() const { return result_; }

 private:
  python_parser::ParseResult result_;
};

// One expression that parsed cleanly (expression mode).
class ParsedExpression {
 public:
  explicit ParsedExpression(python_parser::ParseResult result) : result_(std::move(result)) {}

  const python_parser::Expr& expression() const { return *result_.expression; }
  std::string_view source() const { return result_.source; }
  const python_parser::ParseResult& result() const { return result_; }

 private:
  python_parser::ParseResult result_;
};

}  // namespace vorlen::facts::parsing
