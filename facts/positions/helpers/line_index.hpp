// The line-start table of a source text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vorlen::facts::positions {

// 0, then i + 1 for every line feed at byte i. A carriage return alone starts no line.
std::vector<std::uint64_t> line_start_offsets(std::string_view source);

}  // namespace vorlen::facts::positions
