// Python-visible repository snapshot functions: hashing, Python file walks and
// repository stat, context and glob queries.
#pragma once

#include "bindings/python.hpp"

namespace vorlen::facts::snapshot::bindings {

// Each converts its arguments with the interpreter lock held, releases it for
// the file-system work and takes it back to build the result.

PyObject* hash_source_files(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* walk_python_files(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* observe_repository_stats(PyObject* module, PyObject* const* args, Py_ssize_t nargsf,
                                   PyObject* kwnames);
PyObject* observe_repository_contexts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf,
                                      PyObject* kwnames);
PyObject* observe_repository_python_globs(PyObject* module, PyObject* const* args, Py_ssize_t nargsf,
                                          PyObject* kwnames);

}  // namespace vorlen::facts::snapshot::bindings
