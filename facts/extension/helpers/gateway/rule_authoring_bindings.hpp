// Python-visible rule-authoring families.
#pragma once

#include "bindings/python.hpp"

namespace vorlen::facts::extension::gateway {

// These use the fast-call shape: positional values come first in args, then keyword values, and
// kwnames is either null or a tuple naming the trailing ones.
PyObject* parameter_mutation_occurrence_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf,
                                              PyObject* kwnames);

// Each of these is listed in kFactFunctions next to the signature of the same name.
PyObject* named_call_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* local_call_edge_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* assignment_reference_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* comparison_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

}  // namespace vorlen::facts::extension::gateway
