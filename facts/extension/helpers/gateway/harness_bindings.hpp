// Python-visible test-harness families.
#pragma once

#include "bindings/python.hpp"

namespace vorlen::facts::extension::gateway {

// Each declaration here uses CPython's fast-call-with-keywords form and returns a new reference,
// or null with an exception set.
PyObject* control_flow_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* test_function_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* evaluate_rule_call_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

}  // namespace vorlen::facts::extension::gateway
