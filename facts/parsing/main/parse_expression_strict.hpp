// Strict parse of one expression (string annotations), same rules as a module.
#pragma once

#include <cstdint>
#include <string_view>

#include "facts/parsing/models.hpp"
#include "support/result.hpp"

namespace vorlen::facts::parsing {

support::Result<ParsedExpression, ParseFailure> parse_expression_strict(std::string_view text, std::uint8_t major,
                                                                        std::uint8_t minor);

}  // namespace vorlen::facts::parsing
