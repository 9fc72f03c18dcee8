// The Python-visible memory functions.
#pragma once

#include "bindings/python.hpp"
#include "memory/engine/errors.hpp"

namespace vorlen::native::extension {

PyObject* memory_schema_sql(PyObject* module, PyObject* unused);
PyObject* memory_schema(PyObject* module, PyObject* unused);
PyObject* memory_relation_schema(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_rebuild(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_check(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_sync(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_query(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

// Sets RuntimeError with the error's display text as its only argument and
// returns null.
PyObject* memory_index_error(const memory::engine::MemoryIndexError& error);

}  // namespace vorlen::native::extension
