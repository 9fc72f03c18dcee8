// Strict module parse for one target version, reporting only the earliest problem.
#include "facts/parsing/main/parse_strict.hpp"

#include <limits>
#include <string>

#include "facts/parsing/helpers/failures.hpp"

namespace vorlen::facts::parsing {

// Parses source as a module for the given version and nesting limit. It returns the moved
// ParseResult or one ParseFailure, for input of 2^32 bytes or more, for the earliest reported
// problem, or for when no module was produced.
support::Result<ParsedModule, ParseFailure> parse_strict(std::string_view source, std::uint8_t major,
                                                         std::uint8_t minor) {
  // Offsets of rows are 32-bit.
  if (source.size() >= (std::uint64_t{1} << 32)) {
    return support::err(ParseFailure{std::string(kSourceTooLarge), 1, 0});
  }
  python_parser::ParseOptions options;
  options.major = major;
  options.minor = minor;
  options.mode = python_parser::Mode::Module;
  options.max_nesting = kMaxNesting;
  python_parser::ParseResult parsed = python_parser::parse(source, options);
  if (auto failure = earliest_failure(source, parsed)) return support::err(std::move(*failure));
  if (parsed.module == nullptr) return support::err(ParseFailure{std::string(kNotAModule), 1, 0});
  return ParsedModule(std::move(parsed));
}

}  // namespace vorlen::facts::parsing
