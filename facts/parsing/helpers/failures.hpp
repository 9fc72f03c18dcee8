// Choice of the earliest problem among everything the parser reported.
#pragma once

#include <optional>
#include <string_view>

#include "facts/parsing/models.hpp"
#include "python_parser/parse.hpp"

namespace vorlen::facts::parsing {

// None when the parser reported no problem; else the problem that starts first (ties broken
// by the bytewise smaller message), located by line and byte column.
std::optional<ParseFailure> earliest_failure(std::string_view source, const python_parser::ParseResult& parsed);

}  // namespace vorlen::facts::parsing
