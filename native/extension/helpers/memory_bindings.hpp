// The Python-visible memory functions.
#pragma once

#include "bindings/python.hpp"

namespace vorlen::native::extension {

PyObject* memory_schema_sql(PyObject* module, PyObject* unused);
PyObject* memory_schema(PyObject* module, PyObject* unused);
PyObject* memory_relation_schema(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

}  // namespace vorlen::native::extension
