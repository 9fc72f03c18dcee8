// Registration of the memory side into the module.
#pragma once

#include "bindings/python.hpp"

namespace vorlen::native::extension {

// Adds the memory functions in their fixed order. Returns 0, or -1 with the
// first Python error set (functions added before it stay).
int register_memory_functions(PyObject* module);

}  // namespace vorlen::native::extension
