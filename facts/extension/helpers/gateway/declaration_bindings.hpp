// Python-visible module declaration, dataclass and class declaration functions.
#pragma once

#include "bindings/python.hpp"

namespace vorlen::facts::extension::gateway {

PyObject* module_declaration_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* dataclass_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* class_declaration_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

}  // namespace vorlen::facts::extension::gateway
