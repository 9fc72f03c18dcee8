// Lookup of the tool's model classes and enumerations, by name, on every use.
#pragma once

#include <initializer_list>
#include <string_view>

#include "bindings/ref.hpp"

namespace vorlen::facts::extension::gateway {

// The name of a model class or enumeration: always a string literal, so its
// address can key the interned text made for it.
class ClassName {
 public:
  consteval ClassName(const char* text) : text_(text) {}  // NOLINT(google-explicit-constructor)
  const char* text() const { return text_; }

 private:
  const char* text_;
};

// The class of that name in vorlen.analysis.models, imported now (never cached),
// or null with the import or attribute error set.
bindings::Ref model_type(ClassName name);

// The member of enumeration `name` of vorlen.analysis.types whose value is
// `value`, or null with the error set.
bindings::Ref type_member(ClassName name, std::string_view value);

// Calls a class (or any callable) with positional arguments only.
inline bindings::Ref call_positional(PyObject* callable, std::initializer_list<PyObject*> args) {
  return bindings::Ref::steal(PyObject_Vectorcall(callable, args.begin(), args.size(), nullptr));
}

// Looks up a model class and calls it with the arguments.
bindings::Ref make_model(ClassName name, std::initializer_list<PyObject*> args);

}  // namespace vorlen::facts::extension::gateway
