// Names and locations as Python values.
#include "facts/extension/helpers/conversion/declarations.hpp"

#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"

namespace vorlen::facts::extension::conversion {

bindings::Ref location_object(PyObject* path, std::uint32_t line, std::uint32_t column) {
  bindings::Ref type = gateway::model_type("SourceLocation");
  if (!type) return {};
  bindings::Ref line_value = to_int(line);
  bindings::Ref column_value = to_int(column);
  if (!line_value || !column_value) return {};
  return gateway::call_positional(type.get(), {path, line_value.get(), column_value.get()});
}

namespace {
template <typename Text>
bindings::Ref frozen_names_of(std::span<const Text> names) {
  bindings::Ref set = bindings::Ref::steal(PyFrozenSet_New(nullptr));
  if (!set) return {};
  for (const auto& name : names) {
    bindings::Ref text = to_text(name);
    // Adding to a frozenset nobody else has seen yet is allowed.
    if (!text || PySet_Add(set.get(), text.get()) != 0) return {};
  }
  return set;
}
}  // namespace

bindings::Ref frozen_names(std::span<const std::string> names) { return frozen_names_of(names); }
bindings::Ref frozen_names(std::span<const std::string_view> names) { return frozen_names_of(names); }

bindings::Ref location_tuple(PyObject* path, std::span<const Location> locations) {
  bindings::Ref tuple = bindings::Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(locations.size())));
  if (!tuple) return {};
  for (std::size_t i = 0; i < locations.size(); ++i) {
    bindings::Ref location = location_object(path, locations[i].first, locations[i].second);
    if (!location) return {};
    if (PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), location.release()) != 0) return {};
  }
  return tuple;
}

}  // namespace vorlen::facts::extension::conversion
