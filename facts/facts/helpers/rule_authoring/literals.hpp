// Literal positional arguments of a call, with their typed values.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "facts/facts/helpers/shape.hpp"
#include "facts/facts/rule_authoring_models.hpp"

namespace vorlen::facts {

// One row per literal among the positional arguments, in argument order;
// signed numbers, displays, f-strings, names and starred arguments give none.
std::vector<LiteralArgumentRow> literal_arguments(const pp::List<pp::Expr*>& arguments, std::string_view source);

// The value of an integer literal text (decimal digits, or 0x/0o/0b with
// their digits; underscores allowed) as little-endian bytes of its magnitude,
// at least one byte. Any length: no digit limit applies.
std::vector<std::uint8_t> integer_magnitude(std::string_view text);

}  // namespace vorlen::facts
