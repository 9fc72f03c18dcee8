// The source range of a fact: lines, byte columns and byte offsets of its start and end.
#pragma once

#include <cstdint>

namespace vorlen::facts {

// Six numbers: start line, start column, start offset, end line, end column, end offset.
struct SourceRangeRow {
  std::uint32_t start_line = 0;
  std::uint32_t start_column = 0;
  std::uint32_t start_offset = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_column = 0;
  std::uint32_t end_offset = 0;
};

}  // namespace vorlen::facts
