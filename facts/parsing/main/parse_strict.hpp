// Strict parse of a module: any syntax error or syntax the target lacks rejects the source.
#pragma once

#include <cstdint>
#include <string_view>

#include "facts/parsing/models.hpp"
#include "support/result.hpp"

namespace vorlen::facts::parsing {

support::Result<ParsedModule, ParseFailure> parse_strict(std::string_view source, std::uint8_t major,
                                                         std::uint8_t minor);

}  // namespace vorlen::facts::parsing
