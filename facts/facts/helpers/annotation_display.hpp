// Writes an annotation expression back as normalised source text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "python_parser/tree.hpp"

namespace vorlen::facts {

// The display of an expression: names, attributes, subscripts, calls, starred
// values, lists, tuples, binary operators and literals; nothing when any part
// of it is something else (or a literal outside what is written back). An
// operator whose precedence is below `minimum_precedence` is parenthesised.
std::optional<std::string> render(const python_parser::Expr& expression, int minimum_precedence);

// Comma-separated elements; a single element keeps its trailing comma (`x,`).
std::optional<std::string> elements_view(std::span<python_parser::Expr* const> elements);

// The text Python's repr gives a string of ASCII characters; nothing for any other text.
std::optional<std::string> string_display(std::string_view value);

// The shortest decimal text that reads back as the value, never with an
// exponent; nothing for values that are not finite, or are neither 0 nor of
// magnitude in [0.0001, 1e16). Without ".0" when the value is whole.
std::optional<std::string> decimal_display(double value);

}  // namespace vorlen::facts
