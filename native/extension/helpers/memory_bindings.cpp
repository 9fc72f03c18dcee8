// The Python-visible memory functions: extract arguments, call the engine,
// convert the result or raise the engine's error.
#include "native/extension/helpers/memory_bindings.hpp"

#include <cstdint>
#include <iterator>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/converters.hpp"
#include "bindings/guards.hpp"
#include "bindings/values.hpp"
#include "memory/engine/main/archive_memory.hpp"
#include "memory/engine/main/check_memory.hpp"
#include "memory/engine/models/memory_graph_request.hpp"
#include "memory/engine/main/memory_overview.hpp"
#include "memory/engine/main/memory_relation_schema.hpp"
#include "memory/engine/main/probe_dependencies.hpp"
#include "memory/engine/main/query_memory_graph.hpp"
#include "memory/engine/main/query_memory_index.hpp"
#include "memory/engine/main/rebuild_memory_index.hpp"
#include "memory/engine/main/sync_memory_index.hpp"
#include "memory/engine/main/memory_schema.hpp"
#include "memory/engine/main/memory_schema_sql.hpp"
#include "memory/engine/main/summarize_memory.hpp"
#include "native/extension/helpers/memory_conversion.hpp"
#include "native/extension/helpers/signal_polling.hpp"
#include "native/extension/helpers/signatures.hpp"

namespace vorlen::native::extension {
namespace {

// A path for the file system, refused as the interpreter's own file functions
// refuse it when it holds a NUL: the system would read it cut at the NUL.
bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// Always returns false, so callers can write `!has_nul(out) || raise_embedded_null()` and get
// false with a ValueError set.
bool raise_embedded_null() {
  PyErr_SetString(PyExc_ValueError, "embedded null byte");
  return false;
}

// Rejects any embedded NUL after conversion. Otherwise "a\0b" would reach the system cut to "a".
bool memory_path(PyObject* object, const char* param, std::string& out) {
  if (!bindings::to_path(object, param, out)) return false;
  return !has_nul(out) || raise_embedded_null();
}

// A function of (repository_root, database_path): the engine runs without the
// interpreter lock (stopping for a signal handler's exception), the result is
// converted with it.
template <typename Engine, typename Convert>
PyObject* tree_and_database(PyObject* module, const bindings::Signature& signature, PyObject* const* args,
                            Py_ssize_t nargsf, PyObject* kwnames, Engine engine, Convert convert) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[2];
    // Both paths must extract, convert and be free of NULs before the engine is started.
    if (!bindings::extract_arguments(signature, args, nargsf, kwnames, values)) return nullptr;
    std::string repository_root;
    if (!memory_path(values[0], "repository_root", repository_root)) return nullptr;
    std::string database_path;
    if (!memory_path(values[1], "database_path", database_path)) return nullptr;
    // An empty outcome returns nullptr without raising anything further. Otherwise the inner
    // result holds either the engine's error, raised through memory_index_error, or the value,
    // converted after the lock is back.
    auto result = without_gil_polling_signals([&] {
      return engine(std::filesystem::path(std::move(repository_root)), std::filesystem::path(std::move(database_path)));
    });
    if (!result) return nullptr;
    if (!*result) return memory_index_error(result->error());
    // `convert` returns an owning reference; release passes that new reference to the interpreter.
    return convert(**result).release();
  });
}

// A function of one path parameter: the engine runs without the interpreter
// lock, `finish` turns its outcome into the result or the raised error.
template <typename Engine, typename Finish>
PyObject* path_function(PyObject* module, const bindings::Signature& signature, PyObject* const* args,
                        Py_ssize_t nargsf, PyObject* kwnames, Engine engine, Finish finish) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[1];
    if (!bindings::extract_arguments(signature, args, nargsf, kwnames, values)) return nullptr;
    std::string path;
    // The parameter name in error messages comes from the signature's first parameter, whereas
    // tree_and_database names its parameters literally.
    if (!memory_path(values[0], signature.parameters[0], path)) return nullptr;
    auto outcome = without_gil_polling_signals([&] { return engine(std::filesystem::path(std::move(path))); });
    if (!outcome) return nullptr;
    // `finish` receives the engine's outcome as is, so each caller decides whether it is a Result
    // and how its error is raised.
    return finish(*outcome);
  });
}

}  // namespace

// Matches exact, case-sensitive names only. Anything else gives nothing, which memory_graph turns
// into a GraphQuery error.
std::optional<memory::engine::MemoryGraphDirection> graph_direction(std::string_view name) {
  using memory::engine::MemoryGraphDirection;
  if (name == "outbound") return MemoryGraphDirection::Outbound;
  if (name == "inbound") return MemoryGraphDirection::Inbound;
  if (name == "both") return MemoryGraphDirection::Both;
  return std::nullopt;
}

// The index in kNames is cast to the enumeration, so the list must stay in enumerator order:
// "depends-on" at index 2 becomes value 2. An unknown name fails with a GraphQuery error that
// quotes it.
support::Result<memory::engine::MemoryGraphRelationship, memory::engine::MemoryIndexError> graph_relationship(
    std::string_view name) {
  static constexpr std::string_view kNames[] = {"link",       "related",    "depends-on", "supersedes",
                                                "discovered-from", "implements", "documents"};
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    if (kNames[i] == name) return static_cast<memory::engine::MemoryGraphRelationship>(i);
  }
  return support::err(memory::engine::MemoryIndexError(
      memory::engine::memory_index_error::GraphQuery{"unsupported relationship: " + std::string(name)}));
}

// Always returns nullptr, so callers can return it directly. RuntimeError is set only when the
// lossy text object could be built.
PyObject* memory_index_error(const memory::engine::MemoryIndexError& error) {
  const std::string text = error.display();
  // Paths are already shown lossily; SQLite's messages may quote any bytes.
  bindings::Ref message = bindings::to_lossy_text(text);
  if (message) PyErr_SetObject(PyExc_RuntimeError, message.get());
  return nullptr;
}

// Takes no arguments; the second parameter is ignored.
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
    // An unknown relation name returns None instead of raising.
    if (!relation) return bindings::none().release();
    return memory_relation_schema_object(*relation).release();
  });
}

// rebuild, check and sync share the (repository_root, database_path) shape and differ only in
// engine and converter.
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

// Takes three arguments: database path, SQL text and limit. No repository root is involved.
PyObject* memory_query(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[3];
    if (!bindings::extract_arguments(memory_query_signature, args, nargsf, kwnames, values)) return nullptr;
    std::string database_path;
    if (!memory_path(values[0], "database_path", database_path)) return nullptr;
    // The text stays in the str object, which the caller holds for the call.
    std::string_view sql;
    if (!bindings::to_str(values[1], "sql", sql)) return nullptr;
    // The limit must convert to an unsigned 64-bit value; it is passed to the engine unchanged.
    std::uint64_t limit = 0;
    if (!bindings::to_u64(values[2], "limit", limit)) return nullptr;
    auto result = without_gil_polling_signals([&] {
      return memory::engine::query_memory_index(std::move(database_path), sql, limit);
    });
    if (!result) return nullptr;
    if (!*result) return memory_index_error(result->error());
    return memory_query_result_object(**result).release();
  });
}

}  // namespace vorlen::native::extension

namespace vorlen::native::extension {

PyObject* memory_dependency_probe(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  // Unlike the index functions, the probe's error is a plain string, raised directly as
  // RuntimeError.
  return path_function(module, memory_dependency_probe_signature, args, nargsf, kwnames,
                       memory::engine::probe_dependencies,
                       [](const support::Result<std::string, std::string>& outcome) -> PyObject* {
                         // Success text is converted strictly, while failure text is converted
                         // lossily.
                         if (outcome) return bindings::to_text(*outcome).release();
                         const std::string& text = outcome.error();
                         // Git's and SQLite's messages may quote any bytes.
                         bindings::Ref message = bindings::to_lossy_text(text);
                         if (message) PyErr_SetObject(PyExc_RuntimeError, message.get());
                         return nullptr;
                       });
}

PyObject* memory_summary(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  // summarize_memory returns a plain MemorySummary, so there is no error branch after the engine
  // runs.
  return path_function(module, memory_summary_signature, args, nargsf, kwnames, memory::engine::summarize_memory,
                       [](const memory::engine::MemorySummary& summary) { return memory_summary_object(summary).release(); });
}

PyObject* memory_overview(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return path_function(module, memory_overview_signature, args, nargsf, kwnames, memory::engine::memory_overview,
                       [](const support::Result<memory::engine::MemoryOverview, memory::engine::MemoryIndexError>& outcome)
                           -> PyObject* {
                         // Overview failures are raised like the index functions' errors.
                         if (!outcome) return memory_index_error(outcome.error());
                         return memory_overview_object(*outcome).release();
                       });
}

PyObject* memory_archive(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    // Takes five arguments. Both paths and every requested path are checked for NUL before
    // anything runs; a single NUL fails the whole call.
    PyObject* values[5];
    if (!bindings::extract_arguments(memory_archive_signature, args, nargsf, kwnames, values)) return nullptr;
    std::string repository_root;
    std::string database_path;
    if (!memory_path(values[0], "repository_root", repository_root)) return nullptr;
    if (!memory_path(values[1], "database_path", database_path)) return nullptr;
    std::vector<std::string> requested_paths;
    if (!bindings::to_path_sequence(values[2], "requested_paths", requested_paths)) return nullptr;
    for (const std::string& path : requested_paths) {
      if (has_nul(path)) {
        raise_embedded_null();
        return nullptr;
      }
    }
    std::uint64_t archive_after_days = 0;
    bool confirmed = false;
    if (!bindings::to_u64(values[3], "archive_after_days", archive_after_days)) return nullptr;
    if (!bindings::to_bool(values[4], "confirmed", confirmed)) return nullptr;
    auto result = without_gil_polling_signals([&] {
      // The requested strings are turned into paths inside the lock-free section.
      const std::vector<std::filesystem::path> paths(requested_paths.begin(), requested_paths.end());
      return memory::engine::archive_memory(std::filesystem::path(std::move(repository_root)),
                                            std::filesystem::path(std::move(database_path)), paths,
                                            archive_after_days, confirmed);
    });
    if (!result) return nullptr;
    if (!*result) return memory_index_error(result->error());
    return memory_archive_result_object(**result).release();
  });
}

PyObject* memory_graph(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[2];
    if (!bindings::extract_arguments(memory_graph_signature, args, nargsf, kwnames, values)) return nullptr;
    std::string database_path;
    if (!memory_path(values[0], "database_path", database_path)) return nullptr;
    // The request must be a tuple of exactly seven items in this order: selector, direction,
    // relationships, depth, max_nodes, max_edges, include_archived.
    PyObject* request = values[1];
    if (!PyTuple_Check(request)) {
      bindings::raise_not_instance("request", request, "tuple");
      return nullptr;
    }
    const Py_ssize_t size = PyTuple_Size(request);
    if (size != 7) {
      PyErr_Format(PyExc_ValueError, "argument 'request': expected a tuple of length 7, found length %zd", size);
      return nullptr;
    }
    std::string_view selector;
    std::string_view direction;
    std::vector<std::string> relationships;
    std::uint64_t depth = 0, max_nodes = 0, max_edges = 0;
    bool include_archived = false;
    // The conversions short-circuit, so the first failing item leaves its exception and stops the
    // rest. Every message names "request", not the item.
    if (!bindings::to_str(PyTuple_GetItem(request, 0), "request", selector) ||
        !bindings::to_str(PyTuple_GetItem(request, 1), "request", direction) ||
        !bindings::to_str_sequence(PyTuple_GetItem(request, 2), "request", relationships) ||
        !bindings::to_u64(PyTuple_GetItem(request, 3), "request", depth) ||
        !bindings::to_u64(PyTuple_GetItem(request, 4), "request", max_nodes) ||
        !bindings::to_u64(PyTuple_GetItem(request, 5), "request", max_edges) ||
        !bindings::to_bool(PyTuple_GetItem(request, 6), "request", include_archived)) {
      return nullptr;
    }
    // Direction is validated before relationships. An unknown direction is raised as RuntimeError
    // through memory_index_error, not as ValueError.
    const auto decoded_direction = graph_direction(direction);
    if (!decoded_direction) {
      return memory_index_error(memory::engine::MemoryIndexError(
          memory::engine::memory_index_error::GraphQuery{"unsupported direction: " + std::string(direction)}));
    }
    memory::engine::MemoryGraphRequest decoded;
    decoded.selector = std::string(selector);
    decoded.direction = *decoded_direction;
    decoded.relationships.reserve(relationships.size());
    // The first unknown relationship aborts the call. Duplicates are kept in the order given.
    for (const std::string& name : relationships) {
      auto relationship = graph_relationship(name);
      if (!relationship) return memory_index_error(relationship.error());
      decoded.relationships.push_back(*relationship);
    }
    decoded.depth = depth;
    decoded.max_nodes = max_nodes;
    decoded.max_edges = max_edges;
    decoded.include_archived = include_archived;
    // `decoded` is captured by reference and used only within this call.
    auto result = without_gil_polling_signals([&] {
      return memory::engine::query_memory_graph(std::filesystem::path(std::move(database_path)), decoded);
    });
    if (!result) return nullptr;
    if (!*result) return memory_index_error(result->error());
    return memory_graph_result_object(**result).release();
  });
}

}  // namespace vorlen::native::extension
