// The common frame of the per-family functions: (handle, path) in, model objects out.
#pragma once

#include "bindings/arguments.hpp"
#include "bindings/guards.hpp"
#include "bindings/ref.hpp"
#include "facts/extension/helpers/gateway/program_type.hpp"

namespace vorlen::facts::extension::gateway {

// Extracts (handle, path), checks the handle and hands the path object on
// unchanged to the conversion, which gives the result or null with an error.
template <typename Convert>
PyObject* family_function(PyObject* module, const bindings::Signature& signature, PyObject* const* args,
                          Py_ssize_t nargsf, PyObject* kwnames, Convert&& convert) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[2];
    if (!bindings::extract_arguments(signature, args, nargsf, kwnames, values)) return nullptr;
    ProgramHandle* handle = nullptr;
    if (!to_program(values[0], "handle", handle)) return nullptr;
    bindings::Ref result = convert(*handle, values[1]);
    return result.release();
  });
}

}  // namespace vorlen::facts::extension::gateway
