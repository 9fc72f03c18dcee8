// Source ranges as Python values.
#pragma once

#include <cstdint>

#include "bindings/ref.hpp"

namespace vorlen::facts::extension::conversion {

// Six numbers: start line, start column, start offset, end line, end column, end offset.
struct SourceRangeRow {
  std::uint32_t start_line = 0;
  std::uint32_t start_column = 0;
  std::uint32_t start_offset = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_column = 0;
  std::uint32_t end_offset = 0;
};

// SourceRange(path, SourcePosition(start...), SourcePosition(end...)).
bindings::Ref source_range_object(PyObject* path, const SourceRangeRow& row);

}  // namespace vorlen::facts::extension::conversion
