// Python-visible facts functions: syntax checks, node listing, offsets, parsing and the function-level families.
#pragma once

#include "bindings/python.hpp"

namespace vorlen::facts::extension::gateway {

// Has the two-argument form CPython uses for module functions that take no arguments; the second
// parameter carries nothing there.
PyObject* backend_version(PyObject* module, PyObject* unused);
// This and each declaration below uses CPython's fast-call-with-keywords form: a vector of
// argument objects, its positional count, and a tuple naming the trailing keyword arguments, or
// null when there are none.
PyObject* locate_byte_offset(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* check_syntax(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* list_syntax_nodes(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* parse_program(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* parse_programs(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* extract_fact_rows(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* function_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* parameter_mutation_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

}  // namespace vorlen::facts::extension::gateway
