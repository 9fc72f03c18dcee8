// Python-visible facts functions: syntax checks, node listing, offsets, parsing and the function-level families.
#include "facts/extension/helpers/gateway/bindings.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/converters.hpp"
#include "bindings/guards.hpp"
#include "bindings/values.hpp"
#include "facts/extension/helpers/conversion/functions.hpp"
#include "facts/extension/helpers/gateway/family_frame.hpp"
#include "facts/extension/helpers/gateway/program_type.hpp"
#include "facts/extension/helpers/gateway/signatures.hpp"
#include "facts/facts/main/enumerate_nodes.hpp"
#include "facts/parsing/main/parse_strict.hpp"
#include "facts/positions/models.hpp"
#include "support/work_pool.hpp"

namespace vorlen::facts::extension::gateway {
namespace {

// The fixed text that backend_version returns.
constexpr const char* kBackendVersion = "0.1.0";

using bindings::Ref;

// source: str; major, minor: 0..255, converted in that order.
struct SourceArguments {
  std::string_view source;
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};

// Extracts three values according to the signature, then converts them in order. The && chain
// stops at the first failed conversion and leaves the later fields at their defaults.
bool source_arguments(const bindings::Signature& signature, PyObject* const* args, Py_ssize_t nargsf,
                      PyObject* kwnames, SourceArguments& out) {
  PyObject* values[3];
  return bindings::extract_arguments(signature, args, nargsf, kwnames, values) &&
         bindings::to_str(values[0], "source", out.source) && bindings::to_u8(values[1], "major", out.major) &&
         bindings::to_u8(values[2], "minor", out.minor);
}

// Sets ValueError with the failure message. If the message cannot become str, no ValueError is
// set. Either way it returns nullptr, so callers can return it directly.
PyObject* raise_parse_failure(const parsing::ParseFailure& failure) {
  Ref message = bindings::to_text(failure.message);
  if (message) PyErr_SetObject(PyExc_ValueError, message.get());
  return nullptr;
}

}  // namespace

// Returns the backend version text as a new str.
PyObject* backend_version(PyObject* module, PyObject*) {
  return bindings::guarded(module, [] { return PyUnicode_FromString(kBackendVersion); });
}

// Builds a LineIndex over the whole source on every call, then returns the (line, column) pair
// that locate gives for the byte offset.
PyObject* locate_byte_offset(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[2];
    if (!bindings::extract_arguments(locate_byte_offset_signature, args, nargsf, kwnames, values)) return nullptr;
    std::string_view source;
    std::uint64_t offset = 0;
    if (!bindings::to_str(values[0], "source", source)) return nullptr;
    if (!bindings::to_u64(values[1], "offset", offset)) return nullptr;
    const auto [line, column] = positions::LineIndex::of(source).locate(offset);
    return bindings::tuple_of({bindings::to_int(line), bindings::to_int(column)}).release();
  });
}

// Returns None when the source parses under the given major and minor version. Otherwise it
// returns (line, column, message) from the failure instead of raising.
PyObject* check_syntax(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    SourceArguments in;
    if (!source_arguments(check_syntax_signature, args, nargsf, kwnames, in)) return nullptr;
    const auto parsed = parsing::parse_strict(in.source, in.major, in.minor);
    if (parsed) return bindings::none().release();
    const parsing::ParseFailure& failure = parsed.error();
    return bindings::tuple_of({bindings::to_int(failure.line), bindings::to_int(failure.column),
                               bindings::to_text(failure.message)})
        .release();
  });
}

// Returns a list with one (kind, span) pair per node, in enumeration order. The span is (start
// line, start column, end line, end column), or None when the node has none. A parse failure
// raises ValueError.
PyObject* list_syntax_nodes(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    SourceArguments in;
    if (!source_arguments(list_syntax_nodes_signature, args, nargsf, kwnames, in)) return nullptr;
    const auto nodes = enumerate_nodes(in.source, in.major, in.minor);
    if (!nodes) return raise_parse_failure(nodes.error());
    // The list is sized up front and filled by index, because PyList_SetItem takes over the
    // entry's reference; that is why each entry is released into it.
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(nodes->size())));
    if (!list) return nullptr;
    Py_ssize_t i = 0;
    for (const LocatedNode& node : *nodes) {
      Ref span = node.span ? bindings::tuple_of({bindings::to_int(node.span->start_line),
                                                 bindings::to_int(node.span->start_column),
                                                 bindings::to_int(node.span->end_line),
                                                 bindings::to_int(node.span->end_column)})
                           : bindings::none();
      Ref entry = bindings::tuple_of({Ref::steal(PyUnicode_FromString(node.kind)), span});
      if (!entry || PyList_SetItem(list.get(), i++, entry.release()) != 0) return nullptr;
    }
    return list.release();
  });
}

// Parses one source and wraps the handle, raising ValueError when parsing fails.
PyObject* parse_program(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    SourceArguments in;
    if (!source_arguments(parse_program_signature, args, nargsf, kwnames, in)) return nullptr;
    auto parsed = ProgramHandle::parse(in.source, in.major, in.minor);
    if (!parsed) return raise_parse_failure(parsed.error());
    return wrap_program(std::move(parsed).value());
  });
}

// Parses all sources in parallel with the GIL released. A source that fails to parse yields None
// at its own index rather than raising, so the result stays aligned with the input.
PyObject* parse_programs(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[3];
    if (!bindings::extract_arguments(parse_programs_signature, args, nargsf, kwnames, values)) return nullptr;
    std::vector<std::string> sources;
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    if (!bindings::to_str_sequence(values[0], "sources", sources) || !bindings::to_u8(values[1], "major", major) ||
        !bindings::to_u8(values[2], "minor", minor)) {
      return nullptr;
    }
    // The vector is sized before the parallel loop so each worker writes only its own slot.
    std::vector<std::unique_ptr<ProgramHandle>> handles(sources.size());
    bindings::without_gil([&] {
      support::parallel_for(sources.size(), [&](std::size_t i) {
        auto parsed = ProgramHandle::parse(sources[i], major, minor);
        if (parsed) handles[i] = std::move(parsed).value();
        std::string().swap(sources[i]);  // the handle holds its own copy
      });
    });
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(handles.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < handles.size(); ++i) {
      Ref item = handles[i] ? Ref::steal(wrap_program(std::move(handles[i]))) : bindings::none();
      if (!item || PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item.release()) != 0) return nullptr;
    }
    return list.release();
  });
}

// Validates every request under the GIL before any extraction starts, then extracts rows for each
// request in parallel with the GIL released. Family names that parse_family does not recognise are
// dropped, and the return value counts only recognised ones: (program, ["known", "unknown"]) adds
// 1.
PyObject* extract_fact_rows(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[1];
    if (!bindings::extract_arguments(extract_fact_rows_signature, args, nargsf, kwnames, values)) return nullptr;
    Py_ssize_t count = 0;
    if (!bindings::check_sequence(values[0], "requests", count)) return nullptr;

    // One validated request: the program object, the handle inside it and its recognised families.
    struct Request {
      Ref owner;  // keeps the handle alive while the lock is released
      ProgramHandle* handle = nullptr;
      std::vector<FactFamily> families;
    };
    std::vector<Request> requests;
    requests.reserve(bindings::reservation_hint(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
      Ref item = Ref::steal(PySequence_GetItem(values[0], i));
      if (!item) return nullptr;
      PyObject* first = nullptr;
      PyObject* second = nullptr;
      if (!bindings::to_pair(item.get(), "requests", first, second)) return nullptr;
      Request request;
      request.owner = Ref::borrow(first);
      if (!to_program(first, "requests", request.handle)) return nullptr;
      std::vector<std::string> names;
      if (!bindings::to_str_sequence(second, "requests", names)) return nullptr;
      for (const std::string& name : names) {
        if (const auto family = parse_family(name)) request.families.push_back(*family);
      }
      requests.push_back(std::move(request));
    }

    std::uint64_t recognised = 0;
    // The count is taken before the lock is released, while requests is only being read.
    for (const Request& request : requests) recognised += request.families.size();
    bindings::without_gil([&] {
      support::parallel_for(requests.size(), [&](std::size_t i) {
        // Each worker runs all the families of one request in order on that request's handle.
        for (FactFamily family : requests[i].families) requests[i].handle->extract_rows(family);
      });
    });
    return bindings::to_int(recognised).release();
  });
}

// Pairs the function-facts signature with its conversion through family_function.
PyObject* function_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, function_facts_signature, args, nargsf, kwnames, conversion::function_facts_object);
}

// Pairs the parameter-mutation signature with its conversion through family_function.
PyObject* parameter_mutation_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, parameter_mutation_facts_signature, args, nargsf, kwnames,
                         conversion::parameter_mutation_facts_object);
}

}  // namespace vorlen::facts::extension::gateway
