// Collections of names and locations as Python values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "bindings/ref.hpp"
#include "facts/facts/models.hpp"

namespace vorlen::facts::extension::conversion {

// A (line, column) location of a row.
using Location = std::pair<std::uint32_t, std::uint32_t>;

// SourceLocation(path, line, column), the class looked up now.
bindings::Ref location_object(PyObject* path, std::uint32_t line, std::uint32_t column);

// DefinitionIdentity(name, SourceLocation(path, line, column)).
bindings::Ref definition_identity_object(PyObject* path, const DefinitionIdentityRow& row);

// A DefinitionIdentity, or None when the row is absent.
bindings::Ref optional_definition_identity(PyObject* path, const DefinitionIdentityRow* row);

// A tuple of DefinitionIdentity objects in order.
bindings::Ref definition_identity_tuple(PyObject* path, std::span<const DefinitionIdentityRow> rows);

// A frozenset of str; duplicates collapse.
bindings::Ref frozen_names(std::span<const std::string> names);
bindings::Ref frozen_names(std::span<const std::string_view> names);

// A tuple of SourceLocation objects in order; an empty list imports nothing.
bindings::Ref location_tuple(PyObject* path, std::span<const Location> locations);

}  // namespace vorlen::facts::extension::conversion
