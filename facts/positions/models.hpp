// Line positions of one source text: line starts and the byte-offset lookup.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlen::facts::positions {

struct LineIndex {
  // 0 and the offset after every line feed, ascending.
  std::vector<std::uint64_t> line_starts;
  std::uint64_t source_len = 0;

  static LineIndex of(std::string_view source);

  // 1-based line and 0-based byte column of an offset, clamped to the source
  // length; both saturate at the 32-bit maximum.
  std::pair<std::uint32_t, std::uint32_t> locate(std::uint64_t offset) const;
};

}  // namespace vorlen::facts::positions
