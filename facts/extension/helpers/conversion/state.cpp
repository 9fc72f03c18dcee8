// Source ranges as Python values.
#include "facts/extension/helpers/conversion/state.hpp"

#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"

namespace vorlen::facts::extension::conversion {
namespace {
// Builds one SourcePosition from line, column and offset in that order, returning an empty Ref if
// any int conversion fails.
bindings::Ref position(PyObject* type, std::uint32_t line, std::uint32_t column, std::uint32_t offset) {
  bindings::Ref a = to_int(line), b = to_int(column), c = to_int(offset);
  if (!a || !b || !c) return {};
  return gateway::call_positional(type, {a.get(), b.get(), c.get()});
}
}  // namespace

// Looks up both model types on each call and builds the start position before the end position.
// The path object is passed unchanged as the range's first argument.
bindings::Ref source_range_object(PyObject* path, const SourceRangeRow& row) {
  bindings::Ref position_type = gateway::model_type("SourcePosition");
  if (!position_type) return {};
  bindings::Ref start = position(position_type.get(), row.start_line, row.start_column, row.start_offset);
  if (!start) return {};
  bindings::Ref end = position(position_type.get(), row.end_line, row.end_column, row.end_offset);
  if (!end) return {};
  bindings::Ref range_type = gateway::model_type("SourceRange");
  if (!range_type) return {};
  return gateway::call_positional(range_type.get(), {path, start.get(), end.get()});
}

}  // namespace vorlen::facts::extension::conversion
