// Python-visible module-level families: references, test-module layout, hygiene, comments, project calls.
#pragma once

#include "bindings/python.hpp"

namespace vorlen::facts::extension::gateway {

// All five take CPython's fast-call-with-keywords arguments and follow its rule: a new reference
// on success, null with an exception set on failure.
PyObject* reference_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* test_module_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* hygiene_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* comment_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* project_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

}  // namespace vorlen::facts::extension::gateway
