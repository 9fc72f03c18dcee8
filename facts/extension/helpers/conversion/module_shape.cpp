// Module-level conversions.
#include "facts/extension/helpers/conversion/module_shape.hpp"

#include <string_view>
#include <vector>

#include "facts/extension/helpers/conversion/declarations.hpp"
#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"
#include "facts/facts/main/discarded_call_rows.hpp"
#include "facts/facts/main/extract_comments.hpp"
#include "facts/facts/main/extract_project_facts.hpp"
#include "support/panic.hpp"

namespace vorlen::facts::extension::conversion {

using bindings::Ref;

namespace {

// Splits a dotted name at every '.' into a tuple of str parts, so "os.path" gives ("os", "path"),
// a name without a dot gives a one-element tuple, and "a..b" gives ("a", "", "b"). If any str
// conversion fails it returns an empty Ref instead of a partial tuple.
Ref dotted_parts(std::string_view name) {
  std::vector<Ref> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = name.find('.', start);
    // For the last part, npos as the length takes the rest of the name. Otherwise the length is
    // dot - start: in "os.path", start 0 and dot 2 give "os".
    Ref part = to_text(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (!part) return {};
    parts.push_back(std::move(part));
    if (dot == std::string_view::npos) break;
    // Resume the search just past the dot, so the next part excludes it.
    start = dot + 1;
  }
  return bindings::tuple_from(std::move(parts));
}

// Builds one ImportFact from an import row. Each alias becomes ImportAliasFact(name, dotted parts
// of the name, bound name). The fact's positional order is location, module parts, aliases, level,
// is_from, is_module_level. The first failed conversion returns an empty Ref.
Ref import_fact(PyObject* path, const ImportRow& row) {
  Ref alias_type = gateway::model_type("ImportAliasFact");
  if (!alias_type) return {};
  Ref aliases = bindings::tuple_map(row.aliases, [&](const ImportAliasRow& alias) -> Ref {
    Ref name = to_text(alias.name);
    if (!name) return {};
    Ref parts = dotted_parts(alias.name);
    if (!parts) return {};
    Ref bound = to_text(alias.bound_name);
    if (!bound) return {};
    return gateway::call_positional(alias_type.get(), {name.get(), parts.get(), bound.get()});
  });
  if (!aliases) return {};
  Ref module_parts = bindings::tuple_map(row.module_parts, [](const std::string& part) { return to_text(part); });
  if (!module_parts) return {};
  Ref import_type = gateway::model_type("ImportFact");
  if (!import_type) return {};
  Ref location = location_object(path, row.location.first, row.location.second);
  if (!location) return {};
  Ref level = to_int(row.level);
  if (!level) return {};
  // The to_flag temporaries live until the end of the full expression, so their borrowed pointers
  // stay valid for the whole call.
  return gateway::call_positional(import_type.get(), {location.get(), module_parts.get(), aliases.get(), level.get(),
                                                      to_flag(row.is_from).get(), to_flag(row.is_module_level).get()});
}

}  // namespace

// Builds every ImportFact before reading events, because an import event names its import only by
// position in rows.imports. Events are then walked in row order. Attribute events become
// AttributeReferenceFact(location, base name or None, attribute), and import events reuse the
// matching import object.
Ref reference_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const ReferenceRows& rows = handle.references();
  std::vector<Ref> imports;
  imports.reserve(rows.imports.size());
  for (const ImportRow& row : rows.imports) {
    Ref fact = import_fact(path, row);
    if (!fact) return {};
    imports.push_back(std::move(fact));
  }
  Ref attribute_type = gateway::model_type("AttributeReferenceFact");
  if (!attribute_type) return {};
  std::vector<Ref> references;
  references.reserve(rows.events.size());
  for (const ReferenceEventRow& event : rows.events) {
    // Import events are handled here and skipped with continue, so every event past this point
    // holds the attribute alternative.
    if (const auto* import_event = std::get_if<ImportEventRow>(&event)) {
      // Positions come from the same extraction as the import rows.
      if (import_event->import_position >= imports.size()) support::panic("import event without its import row");
      // Copying the Ref shares the existing object rather than building a new one.
      references.push_back(imports[import_event->import_position]);
      continue;
    }
    const auto& attribute = std::get<AttributeEventRow>(event);
    Ref location = location_object(path, attribute.location.first, attribute.location.second);
    if (!location) return {};
    // An attribute with no base name gets None in the base slot.
    Ref base = attribute.base_name ? to_text(*attribute.base_name) : bindings::none();
    if (!base) return {};
    Ref name = to_text(attribute.attribute);
    if (!name) return {};
    Ref fact = gateway::call_positional(attribute_type.get(), {location.get(), base.get(), name.get()});
    if (!fact) return {};
    references.push_back(std::move(fact));
  }
  Ref facts_type = gateway::model_type("ReferenceFacts");
  if (!facts_type) return {};
  // The imports were only copied into references, never moved, so the vector still holds every
  // ImportFact when it becomes a tuple here.
  Ref import_tuple = bindings::tuple_from(std::move(imports));
  if (!import_tuple) return {};
  Ref reference_tuple = bindings::tuple_from(std::move(references));
  if (!reference_tuple) return {};
  return gateway::call_positional(facts_type.get(), {import_tuple.get(), reference_tuple.get()});
}

// Builds PytestModuleFacts with the empty-or-docstring-only flag first, followed by four location
// tuples in a fixed order: code statements, non-test functions, test-case assignments and late
// private assignments.
Ref test_module_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const TestModuleRows& rows = handle.test_module();
  Ref type = gateway::model_type("PytestModuleFacts");
  if (!type) return {};
  Ref flag = to_flag(rows.is_empty_or_docstring_only);
  Ref code = location_tuple(path, rows.code_statement_locations);
  if (!code) return {};
  Ref non_test = location_tuple(path, rows.non_test_function_locations);
  if (!non_test) return {};
  Ref test_cases = location_tuple(path, rows.test_cases_assignment_locations);
  if (!test_cases) return {};
  Ref late_private = location_tuple(path, rows.late_private_assignment_locations);
  if (!late_private) return {};
  return gateway::call_positional(type.get(), {flag.get(), code.get(), non_test.get(), test_cases.get(),
                                               late_private.get()});
}

// Reads the comment rows from the parsed comments, the source and the line index. Each CommentFact
// receives the path object itself, plus a separate line and column, rather than a location object.
Ref comment_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const std::vector<CommentRow> rows = extract_comments(handle.parsed().comments(), handle.source(), handle.line_index());
  Ref type = gateway::model_type("CommentFact");
  if (!type) return {};
  return bindings::tuple_map(rows, [&](const CommentRow& row) -> Ref {
    Ref line = to_int(row.line), column = to_int(row.column), text = to_text(row.text);
    if (!line || !column || !text) return {};
    return gateway::call_positional(type.get(), {path, line.get(), column.get(), text.get()});
  });
}

// Computes function rows and discarded-call rows from the module on each call, then converts both.
// Function facts pair a name with the meaningful-result flag. Each discarded call becomes
// DiscardedProjectCallFact(location, module or None, name).
Ref project_facts_objects(gateway::ProgramHandle& handle, PyObject* path) {
  const std::vector<ProjectFunctionRow> functions = extract_project_facts(handle.module());
  const std::vector<DiscardedCallRow> calls = discarded_call_rows(handle.module(), handle.line_index(), handle.source());
  Ref function_type = gateway::model_type("ProjectFunctionFact");
  if (!function_type) return {};
  std::vector<Ref> function_facts;
  function_facts.reserve(functions.size());
  for (const ProjectFunctionRow& row : functions) {
    Ref name = to_text(row.name);
    if (!name) return {};
    Ref fact = gateway::call_positional(function_type.get(), {name.get(), to_flag(row.meaningful_result).get()});
    if (!fact) return {};
    function_facts.push_back(std::move(fact));
  }
  Ref call_type = gateway::model_type("DiscardedProjectCallFact");
  if (!call_type) return {};
  Ref call_facts = bindings::tuple_map(calls, [&](const DiscardedCallRow& row) -> Ref {
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    // A call whose module is unknown gets None in the module slot.
    Ref module = row.module ? to_text(*row.module) : bindings::none();
    if (!module) return {};
    Ref name = to_text(row.name);
    if (!name) return {};
    return gateway::call_positional(call_type.get(), {location.get(), module.get(), name.get()});
  });
  if (!call_facts) return {};
  // Unlike the other facts, this one is built by model name through make_model rather than from a
  // looked-up type.
  Ref project_calls = gateway::make_model("ProjectCallFacts", {call_facts.get()});
  if (!project_calls) return {};
  Ref function_tuple = bindings::tuple_from(std::move(function_facts));
  if (!function_tuple) return {};
  // The result is a two-element tuple: the function facts first, then the ProjectCallFacts.
  return bindings::tuple_of({std::move(function_tuple), std::move(project_calls)});
}

}  // namespace vorlen::facts::extension::conversion
