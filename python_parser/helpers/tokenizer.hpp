// The tokenizer: Python source text to significant tokens and comment tokens.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "python_parser/parse.hpp"
#include "python_parser/tokens.hpp"

namespace vorlen::python_parser::detail {

// Limits of CPython's tokenizer that count as syntax errors.
inline constexpr std::size_t kMaxParenLevel = 200;   // open brackets at once
inline constexpr std::size_t kMaxIndentLevel = 100;  // indentation stack, base level included
inline constexpr std::size_t kMaxFStringLevel = 150; // nested f-strings, the base mode included
inline constexpr std::size_t kMaxFieldNesting = 3;   // replacement fields inside one f-string

struct TokenizerOutput {
  std::vector<Token> tokens;
  std::vector<Token> comments;
  // At most one: the tokenizer stops at its first error and ends the tokens with an Error token.
  std::vector<Problem> errors;
};

// Tokenizes `source` from byte `begin` (after a byte-order mark) up to `limit`. When `limit`
// is less than the source length the text beyond it is unreadable (a NUL or ill-formed
// UTF-8, already reported by the caller): the tokens then end with an Error token at
// `limit` and no further error is reported for the cut.
// `minor` is the target's 3.x minor, for the rules that changed between versions (3.7 took a
// line continuation right before the end of the source, ...). `expression`: the text is one
// expression, read without the line break CPython adds at the end of a module's text.
void tokenize(std::string_view source, std::uint32_t begin, std::uint32_t limit, TokenizerOutput& out,
              int minor = 13, bool expression = false);

// Whether the bytes form one of the prefixes that make a quote start a string literal.
bool is_string_prefix(std::string_view prefix);

}  // namespace vorlen::python_parser::detail
