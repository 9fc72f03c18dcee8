// Names and locations as Python values.
#include "facts/extension/helpers/conversion/declarations.hpp"

#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"

namespace vorlen::facts::extension::conversion {

// The SourceLocation class is fetched on every call, so callers building many locations repeat the
// lookup each time.
bindings::Ref location_object(PyObject* path, std::uint32_t line, std::uint32_t column) {
  bindings::Ref type = gateway::model_type("SourceLocation");
  if (!type) return {};
  // Both numbers are converted before either is checked; a failure in either one returns an empty
  // Ref.
  bindings::Ref line_value = to_int(line);
  bindings::Ref column_value = to_int(column);
  if (!line_value || !column_value) return {};
  return gateway::call_positional(type.get(), {path, line_value.get(), column_value.get()});
}

bindings::Ref definition_identity_object(PyObject* path, const DefinitionIdentityRow& row) {
  bindings::Ref type = gateway::model_type("DefinitionIdentity");
  if (!type) return {};
  bindings::Ref name = to_text(row.name);
  if (!name) return {};
  bindings::Ref location = location_object(path, row.line, row.column);
  if (!location) return {};
  return gateway::call_positional(type.get(), {name.get(), location.get()});
}

// A null row pointer stands for an absent identity and yields None instead of an empty Ref, so
// callers can tell absence from failure.
bindings::Ref optional_definition_identity(PyObject* path, const DefinitionIdentityRow* row) {
  if (row == nullptr) return bindings::none();
  return definition_identity_object(path, *row);
}

bindings::Ref definition_identity_tuple(PyObject* path, std::span<const DefinitionIdentityRow> rows) {
  // The tuple is sized up front and filled by index; if any identity fails, the partly filled
  // tuple goes away with its Ref.
  bindings::Ref tuple = bindings::Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(rows.size())));
  if (!tuple) return {};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    bindings::Ref identity = definition_identity_object(path, rows[i]);
    if (!identity) return {};
    // PyTuple_SetItem takes over the reference even when it fails, which is why the identity is
    // released from its Ref before the call rather than after.
    if (PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), identity.release()) != 0) return {};
  }
  return tuple;
}

namespace {
// One body serves both the std::string and std::string_view overloads below.
template <typename Text>
bindings::Ref frozen_names_of(std::span<const Text> names) {
  // Starts from an empty frozenset, so an empty span gives frozenset() rather than None.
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
    // Same fill-by-index pattern as definition_identity_tuple, with each (line, column) pair
    // becoming a SourceLocation.
    bindings::Ref location = location_object(path, locations[i].first, locations[i].second);
    if (!location) return {};
    if (PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), location.release()) != 0) return {};
  }
  return tuple;
}

}  // namespace vorlen::facts::extension::conversion
