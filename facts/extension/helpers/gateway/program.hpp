// The ProgramHandle record and its Python class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bindings/python.hpp"
#include "facts/positions/models.hpp"

namespace vorlen::facts::extension::gateway {

// One parsed Python module kept for repeated fact extraction. Nothing in it
// changes after creation.
struct ProgramHandle {
  std::string source;
  positions::LineIndex line_index;
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};

// The Python class, made once per process on first use; a borrowed reference,
// or null with an exception set.
PyObject* program_handle_type();

// A new Python object owning the record, or null with an exception set.
PyObject* wrap_program(std::unique_ptr<ProgramHandle> record);

// The record inside a ProgramHandle object; TypeError naming the parameter for
// any other object.
bool to_program(PyObject* object, const char* param, const ProgramHandle*& out);

}  // namespace vorlen::facts::extension::gateway
