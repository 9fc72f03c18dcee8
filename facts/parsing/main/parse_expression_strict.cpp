// Strict expression parse for one target version, reporting only the earliest problem.
#include "facts/parsing/main/parse_expression_strict.hpp"

#include <string>

#include "facts/parsing/helpers/failures.hpp"

namespace vorlen::facts::parsing {

// Parses text as a single expression for the given version and nesting limit. It returns the
// parsed expression or one ParseFailure, for oversize input, for the earliest reported problem, or
// for when no expression was produced.
support::Result<ParsedExpression, ParseFailure> parse_expression_strict(std::string_view text, std::uint8_t major,
                                                                        std::uint8_t minor) {
  if (text.size() >= (std::uint64_t{1} << 32)) {
    return support::err(ParseFailure{std::string(kSourceTooLarge), 1, 0});
  }
  python_parser::ParseOptions options;
  options.major = major;
  options.minor = minor;
  options.mode = python_parser::Mode::Expression;
  options.max_nesting = kMaxNesting;
  python_parser::ParseResult parsed = python_parser::parse(text, options);
  if (auto failure = earliest_failure(text, parsed)) return support::err(std::move(*failure));
  // Checked after the reported problems, so a real problem's message wins over this fallback.
  if (parsed.expression == nullptr) return support::err(ParseFailure{std::string(kNotAnExpression), 1, 0});
  return ParsedExpression(std::move(parsed));
}

}  // namespace vorlen::facts::parsing
