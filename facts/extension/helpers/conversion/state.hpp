// Source ranges as Python values.
#pragma once

#include "bindings/ref.hpp"
#include "facts/facts/models.hpp"

namespace vorlen::facts::extension::conversion {

using ::vorlen::facts::SourceRangeRow;

// SourceRange(path, SourcePosition(start...), SourcePosition(end...)).
bindings::Ref source_range_object(PyObject* path, const SourceRangeRow& row);

}  // namespace vorlen::facts::extension::conversion
