// Parse entry: source checks, tokenizing and the parser run.
#include "python_parser/parse.hpp"

#include <cstring>
#include <limits>

#include "python_parser/helpers/parser.hpp"
#include "python_parser/helpers/tokenizer.hpp"
#include "python_parser/helpers/unicode.hpp"

namespace vorlen::python_parser {

ParseResult parse(std::string_view source, const ParseOptions& options) {
  ParseResult result;
  result.arena = std::make_unique<Arena>();
  // Offsets are 32-bit; the caller reports larger sources before parsing.
  if (source.size() >= std::numeric_limits<std::uint32_t>::max()) {
    result.syntax_errors.push_back(Problem{0, 0, "source is too large"});
    return result;
  }
  result.source = result.arena->copy(source);
  const std::string_view text = result.source;
  // A module's leading U+FEFF is its encoding mark, as in a file. An expression's text (a
  // string's value) has none: there the character is an error like anywhere else.
  std::uint32_t begin = 0;
  if (options.mode == Mode::Module && text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) {
    begin = 3;
  }

  // A NUL or ill-formed UTF-8 makes the rest unreadable: tokenize only up to it.
  auto limit = static_cast<std::uint32_t>(text.size());
  const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
  if (nul != nullptr) limit = static_cast<std::uint32_t>(static_cast<const char*>(nul) - text.data());
  const auto invalid = static_cast<std::uint32_t>(unicode::first_invalid_utf8(text.substr(0, limit)));
  if (invalid < limit) {
    limit = invalid;
    result.syntax_errors.push_back(Problem{invalid, invalid + 1, "source is not valid UTF-8"});
  } else if (nul != nullptr) {
    result.syntax_errors.push_back(Problem{limit, limit + 1, "source code cannot contain null bytes"});
  }

  detail::TokenizerOutput tokens;
  detail::tokenize(text, begin, limit, tokens, detail::normalise_version(options.major, options.minor).minor,
                   options.mode == Mode::Expression);
  result.tokens = std::move(tokens.tokens);
  result.comments = std::move(tokens.comments);
  for (Problem& p : tokens.errors) result.syntax_errors.push_back(std::move(p));

  detail::Parser parser(result, options);
  if (options.mode == Mode::Module) {
    result.module = parser.parse_file();
  } else {
    result.expression = parser.parse_eval();
  }
  if (!result.syntax_errors.empty()) {
    result.module = nullptr;
    result.expression = nullptr;
  }
  return result;
}

}  // namespace vorlen::python_parser
