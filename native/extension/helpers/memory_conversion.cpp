// Memory results as plain Python values: tuples of fixed length per record.
#include "native/extension/helpers/memory_conversion.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

#include "bindings/values.hpp"

namespace vorlen::native::extension {

using bindings::Ref;
using bindings::to_flag;
using bindings::to_int;
using bindings::to_lossy_text;
using bindings::to_text;
using bindings::tuple_map;
using bindings::tuple_of;
namespace engine = memory::engine;
namespace query_value = memory::engine::query_value;

namespace {

// Maps an absent value to None and a present one through to_int; a diagnostic's line and column
// use it.
Ref optional_int(const std::optional<std::uint64_t>& value) { return value ? to_int(*value) : bindings::none(); }
// Same shape for text, but through to_lossy_text, so graph titles and resolved identities from the
// index still convert.
Ref optional_lossy_text(const std::optional<std::string>& value) {
  return value ? to_lossy_text(*value) : bindings::none();
}

// A cell that is no list or map.
Ref scalar_object(const engine::MemoryQueryValue& value, PyObject* int_callable) {
  // Carries int_callable so integer cells can be built by calling it, while every other scalar
  // kind maps straight to its Python counterpart.
  struct Visitor {
    PyObject* int_callable;
    Ref operator()(const query_value::Null&) const { return bindings::none(); }
    Ref operator()(bool flag) const { return to_flag(flag); }
    Ref operator()(const query_value::Integer& integer) const {
      // The interpreter's own int gives for the digits of a 64-bit integer
      // exactly what it gives for that integer, without a text object and a call.
      if (int_callable == reinterpret_cast<PyObject*>(&PyLong_Type)) {
        // Starts at 0 and is used only when from_chars consumed every digit: "-42" gives -42
        // directly, while digits beyond the int64 range give result_out_of_range and fall through
        // to the call below.
        std::int64_t value = 0;
        const char* end = integer.digits.data() + integer.digits.size();
        // Both tests are needed: ec alone would accept "12abc" as 12, so ptr must also reach end
        // for the whole text to be the number.
        if (const auto parsed = std::from_chars(integer.digits.data(), end, value);
            parsed.ec == std::errc() && parsed.ptr == end) {
          return Ref::steal(PyLong_FromLongLong(value));
        }
      }
      // Taken when int_callable is not the interpreter's int or the digits did not fit: the digits
      // become a str, and int_callable is called with it as the one positional argument.
      Ref digits = to_text(integer.digits);
      // A failed str conversion leaves its Python error set, and the empty Ref carries it up.
      if (!digits) return {};
      PyObject* arguments[] = {digits.get()};
      return Ref::steal(PyObject_Vectorcall(int_callable, arguments, 1, nullptr));
    }
    Ref operator()(double real) const { return Ref::steal(PyFloat_FromDouble(real)); }
    Ref operator()(const query_value::Text& text) const { return to_text(text.text); }
    // Containers never reach here, because query_value_object routes lists and maps to its own
    // stack first; the empty Ref only keeps the visitor total.
    Ref operator()(const query_value::List&) const { return {}; }
    Ref operator()(const query_value::Map&) const { return {}; }
  };
  return std::visit(Visitor{int_callable}, value.value);
}

// Lists and maps are the kinds that need a Frame; everything else goes through scalar_object.
bool is_container(const engine::MemoryQueryValue& value) {
  return std::holds_alternative<query_value::List>(value.value) ||
         std::holds_alternative<query_value::Map>(value.value);
}

// Precondition: value is a list or a map, since std::get throws bad_variant_access on any other
// alternative.
std::size_t container_size(const engine::MemoryQueryValue& value) {
  if (const auto* list = std::get_if<query_value::List>(&value.value)) return list->size();
  return std::get<query_value::Map>(value.value).size();
}

// Lists are pre-sized so store can fill each slot with PyList_SetItem; a dict starts empty and
// grows by PyDict_SetItem. A null result means allocation failed with a Python error set.
Ref empty_container(const engine::MemoryQueryValue& value) {
  if (const auto* list = std::get_if<query_value::List>(&value.value)) {
    return Ref::steal(PyList_New(static_cast<Py_ssize_t>(list->size())));
  }
  return Ref::steal(PyDict_New());
}

// One list or map being filled: its source, the next item, and the object.
struct Frame {
  // Points into the caller's value, which must outlive the fill loop.
  const engine::MemoryQueryValue* source;
  // Index of the next item of source to convert; the frame is finished when it equals
  // container_size.
  std::size_t next;
  Ref object;
};

// Puts item `index` of the frame's source into its object.
bool store(Frame& frame, std::size_t index, Ref item) {
  // A null item carries the Python error of whatever failed to build it.
  if (!item) return false;
  if (std::holds_alternative<query_value::List>(frame.source->value)) {
    // PyList_SetItem takes over the reference, hence release().
    return PyList_SetItem(frame.object.get(), static_cast<Py_ssize_t>(index), item.release()) == 0;
  }
  // Map keys become str. PyDict_SetItem adds its own reference, so item stays owned by the Ref and
  // is dropped on return; a repeated key keeps the later item.
  Ref key = to_text(std::get<query_value::Map>(frame.source->value)[index].first);
  return key && PyDict_SetItem(frame.object.get(), key.get(), item.get()) == 0;
}

// The list element, or the value half of the map pair; index must be below container_size.
const engine::MemoryQueryValue& item_at(const Frame& frame, std::size_t index) {
  if (const auto* list = std::get_if<query_value::List>(&frame.source->value)) return (*list)[index];
  return std::get<query_value::Map>(frame.source->value)[index].second;
}

}  // namespace

Ref memory_schema_object(const engine::MemorySchema& schema) {
  // One tuple per relation, in the order of schema.relations.
  Ref relations = tuple_map(schema.relations, [](const engine::MemorySchemaRelation& relation) {
    return tuple_of({to_text(relation.name), to_text(relation.kind), to_text(relation.description)});
  });
  return tuple_of({to_int(schema.schema_version), to_int(schema.parser_contract_version), relations});
}

Ref memory_relation_schema_object(const engine::MemorySchemaRelation& relation) {
  Ref columns = tuple_map(relation.columns, [](const engine::MemorySchemaColumn& column) {
    return tuple_of({to_text(column.name), to_text(column.type), to_flag(column.nullable),
                     to_text(column.description)});
  });
  return tuple_of({to_text(relation.name), to_text(relation.kind), to_text(relation.description), columns});
}

// Gives the same nine-slot layout as memory_summary_object, so Python sees one shape from both
// summary types.
Ref index_summary_object(const engine::IndexSummary& s) {
  return tuple_of({to_int(s.documents), to_int(s.sections), to_int(s.list_items), to_int(s.links), to_int(s.tags),
                   to_int(s.skill_files), to_int(s.discovery_diagnostics), to_int(s.corpus_diagnostics),
                   to_int(s.graph_diagnostics)});
}

// The graph's texts are read from an index that any program may have written.
Ref memory_graph_node_object(const engine::MemoryGraphNode& n) {
  return tuple_of({to_lossy_text(n.identity), to_lossy_text(n.artifact_kind), to_lossy_text(n.archive_state),
                   to_lossy_text(n.repository_relative_path), to_lossy_text(n.basename), to_lossy_text(n.slug),
                   optional_lossy_text(n.title), to_int(n.depth), to_flag(n.is_root)});
}

Ref memory_graph_edge_object(const engine::MemoryGraphEdge& e) {
  return tuple_of({to_lossy_text(e.document_identity), to_int(e.ordinal), to_lossy_text(e.relationship),
                   to_lossy_text(e.target), to_lossy_text(e.resolution_status),
                   optional_lossy_text(e.resolved_document_identity), to_flag(e.closes_cycle)});
}

// Each part returns early on a null Ref, so Python sees the error of the first failed conversion.
Ref memory_graph_result_object(const engine::MemoryGraphResult& result) {
  Ref roots = tuple_map(result.roots, [](const std::string& identity) { return to_lossy_text(identity); });
  if (!roots) return {};
  Ref nodes = tuple_map(result.nodes, memory_graph_node_object);
  if (!nodes) return {};
  Ref edges = tuple_map(result.edges, memory_graph_edge_object);
  if (!edges) return {};
  // match_mode goes through strict to_text, unlike the lossy roots, nodes and edges.
  return tuple_of({to_text(result.match_mode), roots, nodes, edges, to_flag(result.nodes_truncated),
                   to_flag(result.edges_truncated)});
}

Ref memory_archive_result_object(const engine::MemoryArchiveResult& result) {
  Ref moves = tuple_map(result.moves, [](const engine::MemoryArchiveMove& move) {
    return tuple_of({to_text(move.source), to_text(move.destination)});
  });
  if (!moves) return {};
  // A result without sync puts None in the second slot; otherwise the slot holds the 10-tuple of
  // sync_summary_object.
  Ref sync = result.sync ? sync_summary_object(*result.sync) : bindings::none();
  if (!sync) return {};
  return tuple_of({moves, sync});
}

Ref memory_summary_object(const engine::MemorySummary& s) {
  return tuple_of({to_int(s.documents), to_int(s.sections), to_int(s.list_items), to_int(s.links), to_int(s.tags),
                   to_int(s.skill_files), to_int(s.discovery_diagnostics), to_int(s.corpus_diagnostics),
                   to_int(s.graph_diagnostics)});
}

Ref memory_overview_object(const engine::MemoryOverview& o) {
  using bindings::to_signed_int;
  return tuple_of({to_signed_int(o.active_not_started_tasks), to_signed_int(o.active_in_progress_tasks),
                   to_signed_int(o.active_completed_tasks), to_signed_int(o.active_cancelled_tasks),
                   to_signed_int(o.active_superseded_tasks), to_signed_int(o.active_notes),
                   to_signed_int(o.active_decisions), to_signed_int(o.active_skills), to_signed_int(o.archived_tasks),
                   to_signed_int(o.archived_non_tasks), to_signed_int(o.total_documents),
                   to_signed_int(o.total_sections)});
}

Ref memory_diagnostic_object(const engine::MemoryDiagnostic& d) {
  return tuple_of({to_text(d.code), to_text(d.path), optional_int(d.line), optional_int(d.column),
                   to_text(d.message), to_text(d.remediation)});
}

Ref memory_check_result_object(const engine::MemoryCheckResult& result) {
  Ref diagnostics = tuple_map(result.diagnostics, memory_diagnostic_object);
  if (!diagnostics) return {};
  // A result without counts puts None in the second slot.
  Ref counts = result.counts ? index_summary_object(*result.counts) : bindings::none();
  return tuple_of({diagnostics, counts});
}

Ref sync_summary_object(const engine::SyncSummary& s) {
  return tuple_of({to_int(s.added), to_int(s.changed), to_int(s.moved), to_int(s.removed), to_int(s.unchanged),
                   to_flag(s.rebuilt), to_flag(s.sources_changed), to_int(s.documents), to_int(s.sections),
                   to_int(s.links)});
}

Ref query_value_object(const engine::MemoryQueryValue& value, PyObject* int_callable) {
  // Scalar cells never touch the stack.
  if (!is_container(value)) return scalar_object(value, int_callable);
  // Lists and maps nest; fill them with a stack of the containers under way.
  std::vector<Frame> stack;
  stack.push_back(Frame{&value, 0, empty_container(value)});
  if (!stack.back().object) return {};
  // Trace for [1, [2]]: 1 is stored and root next becomes 1; [2] pushes a frame; 2 is stored; that
  // frame is full, so it is popped into root slot 1; the root is full, the stack empties and the
  // list is returned.
  for (;;) {
    // top is taken afresh on every pass, because push_back below may reallocate stack and leave an
    // older reference dangling.
    Frame& top = stack.back();
    if (top.next == container_size(*top.source)) {
      // The object is moved out before pop_back so it outlives its frame.
      Ref done = std::move(top.object);
      stack.pop_back();
      if (stack.empty()) return done;
      Frame& parent = stack.back();
      // The parent's next still names the slot that waits for this container; it advances only
      // after the store.
      if (!store(parent, parent.next, std::move(done))) return {};
      ++parent.next;
      continue;
    }
    const engine::MemoryQueryValue& item = item_at(top, top.next);
    if (is_container(item)) {
      // A nested container gets its own frame, and top.next stays put until that frame is stored
      // back.
      Ref object = empty_container(item);
      if (!object) return {};
      stack.push_back(Frame{&item, 0, std::move(object)});
      continue;
    }
    if (!store(top, top.next, scalar_object(item, int_callable))) return {};
    ++top.next;
  }
}

Ref memory_query_result_object(const engine::MemoryQueryResult& result) {
  // Uses whatever builtins.int currently is: scalar_object's parse shortcut applies only while it
  // is PyLong_Type, and a replaced int is called with the digits of every integer.
  Ref builtins = Ref::steal(PyImport_ImportModule("builtins"));
  if (!builtins) return {};
  Ref int_callable = Ref::steal(PyObject_GetAttrString(builtins.get(), "int"));
  if (!int_callable) return {};
  Ref columns = tuple_map(result.columns, [](const std::string& name) { return to_text(name); });
  if (!columns) return {};
  Ref types = tuple_map(result.column_types, [](std::string_view name) { return to_text(name); });
  if (!types) return {};
  // int_callable is only borrowed by query_value_object; the Ref keeps it alive until this
  // function returns.
  Ref rows = tuple_map(result.rows, [&](const std::vector<engine::MemoryQueryValue>& row) {
    return tuple_map(row, [&](const engine::MemoryQueryValue& cell) { return query_value_object(cell, int_callable.get()); });
  });
  if (!rows) return {};
  return tuple_of({columns, types, rows, to_flag(result.truncated)});
}

}  // namespace vorlen::native::extension
