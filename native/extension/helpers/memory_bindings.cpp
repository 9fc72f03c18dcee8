// The Python-visible memory functions: extract arguments, call the engine,
// convert the result or raise the engine's error.
#include "native/extension/helpers/memory_bindings.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "bindings/converters.hpp"
#include "bindings/guards.hpp"
#include "bindings/values.hpp"
#include "memory/engine/main/check_memory.hpp"
#include "memory/engine/main/memory_relation_schema.hpp"
#include "memory/engine/main/query_memory_index.hpp"
#include "memory/engine/main/rebuild_memory_index.hpp"
#include "memory/engine/main/sync_memory_index.hpp"
#include "memory/engine/main/memory_schema.hpp"
#include "memory/engine/main/memory_schema_sql.hpp"
#include "native/extension/helpers/memory_conversion.hpp"
#include "native/extension/helpers/signatures.hpp"

namespace vorlen::native::extension {
namespace {

// A function of (repository_root, database_path): the engine runs without the
// interpreter lock, the result is converted with it.
template <typename Engine, typename Convert>
PyObject* tree_and_database(PyObject* module, const bindings::Signature& signature, PyObject* const* args,
                            Py_ssize_t nargsf, PyObject* kwnames, Engine engine, Convert convert) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[2];
    if (!bindings::extract_arguments(signature, args, nargsf, kwnames, values)) return nullptr;
    std::string repository_root;
    if (!bindings::to_path(values[0], "repository_root", repository_root)) return nullptr;
    std::string database_path;
    if (!bindings::to_path(values[1], "database_path", database_path)) return nullptr;
    auto result = bindings::without_gil([&] {
      return engine(std::filesystem::path(std::move(repository_root)), std::filesystem::path(std::move(database_path)));
    });
    if (!result) return memory_index_error(result.error());
    return convert(*result).release();
  });
}

}  // namespace

PyObject* memory_index_error(const memory::engine::MemoryIndexError& error) {
  const std::string text = error.display();
  // Paths are already shown lossily; SQLite's messages may quote any bytes.
  bindings::Ref message =
      bindings::Ref::steal(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
  if (message) PyErr_SetObject(PyExc_RuntimeError, message.get());
  return nullptr;
}

PyObject* memory_schema_sql(PyObject* module, PyObject*) {
  return bindings::guarded(module, [] { return bindings::to_text(memory::engine::memory_schema_sql()).release(); });
}

PyObject* memory_schema(PyObject* module, PyObject*) {
  return bindings::guarded(module, [] { return memory_schema_object(memory::engine::memory_schema()).release(); });
}

PyObject* memory_relation_schema(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[1];
    if (!bindings::extract_arguments(memory_relation_schema_signature, args, nargsf, kwnames, values)) return nullptr;
    std::string_view name;
    if (!bindings::to_str(values[0], "name", name)) return nullptr;
    const auto relation = memory::engine::memory_relation_schema(name);
    if (!relation) return bindings::none().release();
    return memory_relation_schema_object(*relation).release();
  });
}

PyObject* memory_rebuild(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return tree_and_database(module, memory_rebuild_signature, args, nargsf, kwnames,
                           memory::engine::rebuild_memory_index, index_summary_object);
}

PyObject* memory_check(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return tree_and_database(module, memory_check_signature, args, nargsf, kwnames, memory::engine::check_memory,
                           memory_check_result_object);
}

PyObject* memory_sync(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return tree_and_database(module, memory_sync_signature, args, nargsf, kwnames, memory::engine::sync_memory_index,
                           sync_summary_object);
}

PyObject* memory_query(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[3];
    if (!bindings::extract_arguments(memory_query_signature, args, nargsf, kwnames, values)) return nullptr;
    std::string database_path;
    if (!bindings::to_path(values[0], "database_path", database_path)) return nullptr;
    // The text stays in the str object, which the caller holds for the call.
    std::string_view sql;
    if (!bindings::to_str(values[1], "sql", sql)) return nullptr;
    std::uint64_t limit = 0;
    if (!bindings::to_u64(values[2], "limit", limit)) return nullptr;
    auto result = bindings::without_gil([&] {
      return memory::engine::query_memory_index(std::move(database_path), sql, limit);
    });
    if (!result) return memory_index_error(result.error());
    return memory_query_result_object(*result).release();
  });
}

}  // namespace vorlen::native::extension
