// Argument conversion, lock release and result building for the snapshot functions.
#include "facts/snapshot/bindings/snapshot_bindings.hpp"

#include <optional>
#include <string>
#include <vector>

#include "bindings/converters.hpp"
#include "bindings/guards.hpp"
#include "bindings/ref.hpp"
#include "bindings/values.hpp"
#include "facts/extension/helpers/gateway/signatures.hpp"
#include "facts/snapshot/main/hash_source_files.hpp"
#include "facts/snapshot/main/observe_python_globs.hpp"
#include "facts/snapshot/main/observe_repository_contexts.hpp"
#include "facts/snapshot/main/observe_repository_stats.hpp"
#include "facts/snapshot/main/walk_python_files.hpp"

namespace vorlen::facts::snapshot::bindings {
namespace {

namespace py = ::vorlen::bindings;
namespace engine = ::vorlen::facts::snapshot;
namespace gateway = ::vorlen::facts::extension::gateway;
using py::Ref;

// Each query as its two borrowed items, in order.
template <typename Convert>
bool for_each_query(PyObject* queries, const char* param, Convert&& convert) {
  // Stops at the first item that cannot be fetched, split into two or converted, and returns false
  // so the caller returns null; later items are never looked at.
  Py_ssize_t size = 0;
  if (!py::check_sequence(queries, param, size)) return false;
  for (Py_ssize_t i = 0; i < size; ++i) {
    // PySequence_GetItem returns a new reference, hence steal. The item must stay alive until
    // convert returns, because first and second are borrowed from it.
    Ref item = Ref::steal(PySequence_GetItem(queries, i));
    if (!item) return false;
    PyObject* first = nullptr;
    PyObject* second = nullptr;
    if (!py::to_pair(item.get(), param, first, second)) return false;
    if (!convert(first, second)) return false;
  }
  return true;
}

// Queries of (path, kind text); a kind that is not known leaves an empty slot.
template <typename Query, typename ParseKind>
bool kinded_queries(PyObject* items, ParseKind parse_kind, std::vector<std::optional<Query>>& queries) {
  return for_each_query(items, "queries", [&](PyObject* path, PyObject* kind) {
    Query query;
    std::string_view kind_text;
    // A path or kind that fails to convert ends the whole conversion. queries may then hold the
    // entries made so far, which the caller drops when it returns null.
    if (!py::to_path(path, "queries", query.path) || !py::to_str(kind, "queries", kind_text)) return false;
    // An unknown kind does not fail the call. Because an empty slot is still appended, each later
    // query keeps the index it had in the caller's sequence.
    const auto parsed = parse_kind(kind_text);
    if (parsed) {
      query.kind = *parsed;
      queries.emplace_back(std::move(query));
    } else {
      queries.emplace_back(std::nullopt);
    }
    return true;
  });
}

// A path as the file system's text: undecodable bytes become surrogate escapes.
Ref fs_text(const std::string& bytes) {
  return Ref::steal(PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

// Repository-relative texts are valid UTF-8 by construction.
Ref utf8_text(const std::string& text) { return py::to_text(text); }
using py::none;

// Calls path_class(text) with one positional argument through vectorcall. The result is null when
// decoding or the call fails, and the temporary text is released either way.
Ref make_path(PyObject* path_class, const std::string& bytes) {
  Ref text = fs_text(bytes);
  if (!text) return Ref();
  PyObject* argv[] = {text.get()};
  return Ref::steal(PyObject_Vectorcall(path_class, argv, 1, nullptr));
}

// A list of make(item) for each item; null at the first failure.
template <typename Items, typename Make>
Ref list_of(const Items& items, Make&& make) {
  // PyList_New leaves every slot null until it is set, so an early return drops a partly filled
  // list. PyList_SetItem takes over the reference it is given, hence release().
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
  if (!list) return Ref();
  Py_ssize_t i = 0;
  for (const auto& item : items) {
    Ref value = make(item);
    if (!value) return Ref();
    if (PyList_SetItem(list.get(), i++, value.release()) != 0) return Ref();
  }
  return list;
}

// The function pointer lets each caller pick fs_text for file-system names or utf8_text for
// repository-relative texts.
Ref texts_list(const std::vector<std::string>& texts, Ref (*make)(const std::string&)) {
  return list_of(texts, [&](const std::string& text) { return make(text); });
}

Ref path_class() {
  // After the first import, PyImport_ImportModule returns the module already held in sys.modules,
  // so each walk call costs a lookup rather than a re-import.
  Ref pathlib = Ref::steal(PyImport_ImportModule("pathlib"));
  if (!pathlib) return Ref();
  return Ref::steal(PyObject_GetAttrString(pathlib.get(), "Path"));
}

}  // namespace

PyObject* hash_source_files(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return py::guarded(module, [&]() -> PyObject* {
    PyObject* values[1];
    if (!py::extract_arguments(gateway::hash_source_files_signature, args, nargsf, kwnames, values)) {
      return nullptr;
    }
    std::vector<std::string> paths;
    if (!py::to_path_sequence(values[0], "paths", paths)) return nullptr;
    // Only plain C++ vectors and strings cross into without_gil. No Python object may be touched
    // while the lock is released, so all conversion happens before this point.
    const auto digests = py::without_gil([&] { return engine::hash_source_files(paths); });
    // Each digest becomes its hex text or None, in the order engine::hash_source_files returns
    // them.
    return list_of(digests, [](const std::optional<std::string>& digest) {
             return digest ? utf8_text(*digest) : none();
           })
        .release();
  });
}

PyObject* walk_python_files(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return py::guarded(module, [&]() -> PyObject* {
    PyObject* values[1];
    if (!py::extract_arguments(gateway::walk_python_files_signature, args, nargsf, kwnames, values)) {
      return nullptr;
    }
    std::vector<std::string> roots;
    if (!py::to_path_sequence(values[0], "roots", roots)) return nullptr;
    const auto walks = py::without_gil([&] { return engine::walk_python_files(roots); });

    // The Path class is fetched only after the walk, once the lock is held again, and it is reused
    // for every entry.
    Ref path = path_class();
    if (!path) return nullptr;
    // Each entry becomes a tuple: walked Path, resolved Path or None, and a list of component
    // texts or None. Component names are decoded as file-system text, so undecodable bytes survive
    // as surrogate escapes.
    auto entry_tuple = [&](const engine::WalkedEntry& entry) {
      Ref walked = make_path(path.get(), entry.path);
      Ref resolved = entry.resolved ? make_path(path.get(), *entry.resolved) : none();
      Ref parts = entry.parts ? texts_list(*entry.parts, fs_text) : none();
      return py::tuple_of({walked, resolved, parts});
    };
    // The result nests: one list per walk, each holding one tuple per entry.
    return list_of(walks, [&](const std::vector<engine::WalkedEntry>& walk) { return list_of(walk, entry_tuple); })
        .release();
  });
}

PyObject* observe_repository_stats(PyObject* module, PyObject* const* args, Py_ssize_t nargsf,
                                   PyObject* kwnames) {
  return py::guarded(module, [&]() -> PyObject* {
    PyObject* values[2];
    if (!py::extract_arguments(gateway::observe_repository_stats_signature, args, nargsf, kwnames, values)) {
      return nullptr;
    }
    std::string root;
    if (!py::to_path(values[0], "repo_root", root)) return nullptr;
    std::vector<std::optional<engine::RepositoryStatQuery>> queries;
    // parse_stat_kind decides which kind texts are known. engine::observe_repository_stats
    // receives the optional slots as they are, empty ones included.
    const bool converted = kinded_queries(values[1], engine::parse_stat_kind, queries);
    if (!converted) return nullptr;
    const auto answers = py::without_gil([&] { return engine::observe_repository_stats(root, queries); });
    // An empty answer becomes None; any other answer becomes a tuple of relative path text and
    // True or False.
    return list_of(answers, [](const std::optional<engine::RepositoryStatAnswer>& answer) {
             if (!answer) return none();
             Ref relative = utf8_text(answer->relative_path);
             // Ref::borrow is used because Py_True and Py_False are shared singletons that this
             // code does not create.
             Ref value = Ref::borrow(answer->value ? Py_True : Py_False);
             return py::tuple_of({relative, value});
           })
        .release();
  });
}

PyObject* observe_repository_contexts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf,
                                      PyObject* kwnames) {
  return py::guarded(module, [&]() -> PyObject* {
    PyObject* values[2];
    if (!py::extract_arguments(gateway::observe_repository_contexts_signature, args, nargsf, kwnames, values)) {
      return nullptr;
    }
    std::string root;
    if (!py::to_path(values[0], "repo_root", root)) return nullptr;
    std::vector<std::optional<engine::RepositoryContextQuery>> queries;
    const bool converted = kinded_queries(values[1], engine::parse_context_kind, queries);
    if (!converted) return nullptr;
    const auto answers = py::without_gil([&] { return engine::observe_repository_contexts(root, queries); });
    return list_of(answers, [](const std::optional<engine::RepositoryContextAnswer>& answer) {
             if (!answer) return none();
             Ref relative = utf8_text(answer->relative_path);
             // A missing digest becomes None, while entries always become a list, possibly an
             // empty one.
             Ref digest = answer->digest ? utf8_text(*answer->digest) : none();
             Ref entries = texts_list(answer->entries, utf8_text);
             return py::tuple_of({relative, digest, entries});
           })
        .release();
  });
}

PyObject* observe_repository_python_globs(PyObject* module, PyObject* const* args, Py_ssize_t nargsf,
                                          PyObject* kwnames) {
  return py::guarded(module, [&]() -> PyObject* {
    PyObject* values[2];
    if (!py::extract_arguments(gateway::observe_repository_python_globs_signature, args, nargsf, kwnames,
                               values)) {
      return nullptr;
    }
    std::string root;
    if (!py::to_path(values[0], "repo_root", root)) return nullptr;
    std::vector<engine::RepositoryPythonGlobQuery> queries;
    // Glob queries have no kind to parse, so every item either yields a query or fails the call.
    // Unlike stat and context queries, there are no empty slots here.
    const bool converted = for_each_query(values[1], "queries", [&](PyObject* path, PyObject* recursive) {
      engine::RepositoryPythonGlobQuery query;
      if (!py::to_path(path, "queries", query.path) || !py::to_bool(recursive, "queries", query.recursive)) {
        return false;
      }
      queries.push_back(std::move(query));
      return true;
    });
    if (!converted) return nullptr;
    const auto answers = py::without_gil([&] { return engine::observe_repository_python_globs(root, queries); });
    // Answers can still be empty, and each empty one becomes None. The others become a tuple of
    // relative path text and a list of Python path texts.
    return list_of(answers, [](const std::optional<engine::RepositoryPythonGlobAnswer>& answer) {
             if (!answer) return none();
             Ref relative = utf8_text(answer->relative_path);
             Ref paths = texts_list(answer->python_paths, utf8_text);
             return py::tuple_of({relative, paths});
           })
        .release();
  });
}

}  // namespace vorlen::facts::snapshot::bindings
