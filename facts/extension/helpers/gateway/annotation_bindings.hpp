// Python-visible functions of the annotation and outer-state mutation families.
#pragma once

#include "bindings/python.hpp"

namespace vorlen::facts::extension::gateway {

PyObject* annotation_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* outer_state_mutation_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

}  // namespace vorlen::facts::extension::gateway
