// Static function tables and their registration into a module.
#pragma once

#include <span>

#include "bindings/arguments.hpp"
#include "bindings/python.hpp"

namespace vorlen::bindings {

using FastFunction = PyObject* (*)(PyObject* module, PyObject* const* args, Py_ssize_t nargsf,
                                   PyObject* kwnames);
using NoArgsFunction = PyObject* (*)(PyObject* module, PyObject* unused);

// One Python-visible function: its signature and its entry. A function without
// parameters may use the no-arguments convention.
struct FunctionSpec {
  Signature signature;
  FastFunction fast = nullptr;
  NoArgsFunction no_args = nullptr;
};

// Builds (once per table, for the process) the method definitions of a table,
// each documented by its text signature only, and adds them to the module in
// order: a built-in function bound to the module, its __name__ appended to
// __all__ (created when missing), the attribute set. Stops at the first error
// and returns -1 with the exception set.
int add_functions(PyObject* module, std::span<const FunctionSpec> table);

// Appends name to __all__ and sets the attribute.
int add_named_object(PyObject* module, PyObject* name, PyObject* object);

}  // namespace vorlen::bindings
