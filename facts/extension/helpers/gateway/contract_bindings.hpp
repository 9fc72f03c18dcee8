// Python-visible function contract family.
#pragma once

#include "bindings/python.hpp"

namespace vorlen::facts::extension::gateway {

PyObject* function_contract_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

}  // namespace vorlen::facts::extension::gateway
