// Entry point of the Python source parser: parse a module or one expression for a target version.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "python_parser/arena.hpp"
#include "python_parser/tokens.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::python_parser {

enum class Mode : std::uint8_t {
  Module,      // a whole source file
  Expression,  // one expression (optionally followed by line breaks), like CPython's "eval" mode
};

// The deepest nesting the parser accepts: brackets, blocks and recursive constructs each
// count one level (see README.md).
inline constexpr std::uint32_t kDefaultMaxNesting = 202;

struct ParseOptions {
  // Target Python version. Below 3.7 is read as 3.7, above 3.14 as 3.14.
  std::uint8_t major = 3;
  std::uint8_t minor = 13;
  Mode mode = Mode::Module;
  std::uint32_t max_nesting = kDefaultMaxNesting;
};

// One problem found in the source: a byte range and a short display text.
struct Problem {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string message;
};

// The text of the nesting failure, fixed.
inline constexpr std::string_view kTooDeeplyNested = "Source is too deeply nested";

struct ParseResult {
  // Owner of every node and of the copy of the source that texts point into.
  std::unique_ptr<Arena> arena;
  std::string_view source;  // the parser's own copy of the source text

  // The tree: `module` in module mode, `expression` in expression mode. Either is null
  // when a syntax error stopped the parse.
  Module* module = nullptr;
  Expr* expression = nullptr;

  // Significant tokens in source order (no comments, no non-logical line breaks), ending
  // with EndMarker when the whole source was tokenized.
  std::vector<Token> tokens;
  // Every comment token in source order, comments inside f-string replacement fields
  // included; each covers its `#` up to, not including, the line break.
  std::vector<Token> comments;

  // Syntax errors (the parser stops at the first one, so there is at most one besides a
  // tokenizer error) and syntax that the target version does not support, each in the order
  // found. The source is acceptable for the target only when both are empty.
  std::vector<Problem> syntax_errors;
  std::vector<Problem> unsupported;

  bool accepted() const { return syntax_errors.empty() && unsupported.empty(); }
};

ParseResult parse(std::string_view source, const ParseOptions& options);

}  // namespace vorlen::python_parser
