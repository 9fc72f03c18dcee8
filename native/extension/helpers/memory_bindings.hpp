// The Python-visible memory functions.
#pragma once

#include "bindings/python.hpp"
#include <optional>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/engine/models/memory_graph_request.hpp"
#include "support/result.hpp"

namespace vorlen::native::extension {

PyObject* memory_schema_sql(PyObject* module, PyObject* unused);
PyObject* memory_schema(PyObject* module, PyObject* unused);
PyObject* memory_relation_schema(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_rebuild(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_check(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_sync(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_query(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_dependency_probe(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_summary(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_archive(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_overview(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* memory_graph(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

// Direction and relationship names of a graph request, matched exactly.
std::optional<memory::engine::MemoryGraphDirection> graph_direction(std::string_view name);
// Any other name is the GraphQuery error "unsupported relationship: " and the name.
support::Result<memory::engine::MemoryGraphRelationship, memory::engine::MemoryIndexError> graph_relationship(
    std::string_view name);

// Sets RuntimeError with the error's display text as its only argument and
// returns null.
PyObject* memory_index_error(const memory::engine::MemoryIndexError& error);

}  // namespace vorlen::native::extension
