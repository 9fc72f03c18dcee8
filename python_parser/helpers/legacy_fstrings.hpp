// How f-strings read before 3.12, when the whole f-string was one string token.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlen::python_parser::detail {

struct LegacyFStringProblem {
  std::uint32_t offset;  // where the older reading fails
  const char* what;      // the 3.12 feature that makes it fail, as a plural noun phrase
};

// Checks the f-string at [start, end) of `source` (prefix included, `end` just after its
// closing quote, as the current tokenizer found it) the way CPython 3.7 to 3.11 read it:
// the string must end at the same quote under the old string rules, and its replacement
// fields must hold no backslash or '#', nest at most two levels and end their conversion
// right at ':' or '}'. `minor` selects 3.7's reading of '=' inside fields.
std::optional<LegacyFStringProblem> check_legacy_fstring(std::string_view source, std::uint32_t start,
                                                          std::uint32_t end, std::uint32_t prefix_length,
                                                          bool triple, bool raw, int minor);

}  // namespace vorlen::python_parser::detail
