// The ProgramHandle Python class.
#pragma once

#include <memory>

#include "bindings/python.hpp"
#include "facts/extension/helpers/gateway/program.hpp"

namespace vorlen::facts::extension::gateway {

// The Python class, made once per process on first use; a borrowed reference,
// or null with an exception set.
PyObject* program_handle_type();

// A new Python object owning the record, or null with an exception set.
PyObject* wrap_program(std::unique_ptr<ProgramHandle> record);

// The record inside a ProgramHandle object; TypeError naming the parameter for
// any other object.
bool to_program(PyObject* object, const char* param, ProgramHandle*& out);

}  // namespace vorlen::facts::extension::gateway
