// Python-visible facts functions that need no handle.
#pragma once

#include "bindings/python.hpp"

namespace vorlen::facts::extension::gateway {

PyObject* backend_version(PyObject* module, PyObject* unused);
PyObject* locate_byte_offset(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

}  // namespace vorlen::facts::extension::gateway
