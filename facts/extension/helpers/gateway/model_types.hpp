// Lookup of the tool's model classes and enumerations, by name, on every use.
#pragma once

#include <string_view>

#include "bindings/ref.hpp"

namespace vorlen::facts::extension::gateway {

// The class of that name in vorlen.analysis.models, imported now (never cached),
// or null with the import or attribute error set.
bindings::Ref model_type(const char* name);

// The member of enumeration `name` of vorlen.analysis.types whose value is
// `value`, or null with the error set.
bindings::Ref type_member(const char* name, std::string_view value);

// Calls a class (or any callable) with positional arguments only.
bindings::Ref call_positional(PyObject* callable, std::initializer_list<PyObject*> args);

// Looks up a model class and calls it with the arguments.
bindings::Ref make_model(const char* name, std::initializer_list<PyObject*> args);

}  // namespace vorlen::facts::extension::gateway
