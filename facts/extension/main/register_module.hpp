// Registration of the facts side into the module.
#pragma once

#include "bindings/python.hpp"

namespace vorlen::facts::extension {

// Adds the facts functions in their fixed order, then the ProgramHandle class.
// Returns 0, or -1 with the first Python error set.
int register_fact_functions(PyObject* module);

}  // namespace vorlen::facts::extension
