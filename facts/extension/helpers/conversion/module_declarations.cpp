// Module declaration and dataclass conversions.
#include "facts/extension/helpers/conversion/module_declarations.hpp"

#include <string>
#include <vector>

#include "facts/extension/helpers/conversion/declarations.hpp"
#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"
#include "facts/facts/main/dataclass_rows.hpp"

namespace vorlen::facts::extension::conversion {

using bindings::Ref;

namespace {

// Maps each string to a Python str in order.
Ref text_tuple(const std::vector<std::string>& texts) {
  return bindings::tuple_map(texts, [](const std::string& text) { return to_text(text); });
}

// An absent string becomes None; only a failed conversion yields an empty Ref.
Ref optional_text(const std::optional<std::string>& text) { return text ? to_text(*text) : bindings::none(); }

// The fact type is passed in so the caller's single lookup is reused for every statement row.
Ref statement_fact(PyObject* fact_type, PyObject* path, const ModuleStatementRow& row) {
  Ref targets = text_tuple(row.assignment_target_names);
  if (!targets) return {};
  Ref location = location_object(path, row.location.first, row.location.second);
  if (!location) return {};
  Ref function = optional_text(row.function_name), class_name = optional_text(row.class_name);
  if (!function || !class_name) return {};
  // Sixteen positional arguments: location, seven flags, the target names, function and class
  // name, then five more flags; the order must match ModuleStatementFact's constructor.
  return gateway::call_positional(
      fact_type, {location.get(), to_flag(row.is_import).get(), to_flag(row.is_assignment).get(),
                  to_flag(row.is_type_alias_statement).get(), to_flag(row.is_type_checking_import_block).get(),
                  to_flag(row.is_model_class).get(), to_flag(row.is_type_class).get(),
                  to_flag(row.is_exception_class).get(), targets.get(), function.get(), class_name.get(),
                  to_flag(row.is_dataclass_declaration).get(), to_flag(row.is_string_statement).get(),
                  to_flag(row.assigns_dunder_all).get(), to_flag(row.is_rule_decorated_function).get(),
                  to_flag(row.is_nonexecuting_guard).get()});
}

}  // namespace

// Each call row becomes a NamedCallFact of its location and optional name, with None for a
// nameless call.
Ref named_call_facts(PyObject* path, std::span<const NamedCallRow> rows) {
  Ref fact_type = gateway::model_type("NamedCallFact");
  if (!fact_type) return {};
  return bindings::tuple_map(rows, [&](const NamedCallRow& row) -> Ref {
    Ref location = location_object(path, row.location.first, row.location.second);
    if (!location) return {};
    Ref name = optional_text(row.name);
    if (!name) return {};
    return gateway::call_positional(fact_type.get(), {location.get(), name.get()});
  });
}

// Each type declaration keeps only its location and a privacy flag.
Ref type_declaration_facts(PyObject* path, std::span<const TypeDeclarationRow> rows) {
  Ref fact_type = gateway::model_type("TypeDeclarationFact");
  if (!fact_type) return {};
  return bindings::tuple_map(rows, [&](const TypeDeclarationRow& row) -> Ref {
    Ref location = location_object(path, row.location.first, row.location.second);
    if (!location) return {};
    return gateway::call_positional(fact_type.get(), {location.get(), to_flag(row.is_private).get()});
  });
}

Ref module_declaration_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const ModuleDeclarationRows& rows = handle.declarations();
  // Looked up once and handed to statement_fact for every row.
  Ref statement_type = gateway::model_type("ModuleStatementFact");
  if (!statement_type) return {};
  // Statements are built first; a failed one returns before the ModuleDeclarationFacts type is
  // even looked up.
  Ref statements = bindings::tuple_map(
      rows.statements, [&](const ModuleStatementRow& row) { return statement_fact(statement_type.get(), path, row); });
  if (!statements) return {};
  Ref facts_type = gateway::model_type("ModuleDeclarationFacts");
  if (!facts_type) return {};
  // The top-level class count becomes a Python int; its failure stops before any location tuple is
  // built.
  Ref count = to_int(rows.top_level_class_count);
  if (!count) return {};
  Ref dunder_all = location_tuple(path, rows.dunder_all_locations);
  if (!dunder_all) return {};
  Ref import_time_calls = location_tuple(path, rows.import_time_call_locations);
  if (!import_time_calls) return {};
  // The explicit span picks the std::string overload of frozen_names.
  Ref main_entry_names = frozen_names(std::span<const std::string>(rows.main_entry_names));
  if (!main_entry_names) return {};
  Ref main_calls = named_call_facts(path, rows.main_calls);
  if (!main_calls) return {};
  Ref model_classes = location_tuple(path, rows.model_class_locations);
  if (!model_classes) return {};
  Ref type_declarations = type_declaration_facts(path, rows.type_declarations);
  if (!type_declarations) return {};
  Ref exception_classes = location_tuple(path, rows.exception_class_locations);
  if (!exception_classes) return {};
  // Eleven positional arguments in ModuleDeclarationFacts's order: the statement tuple, two
  // module-level flags, the top-level class count, then the seven collections in the order they
  // were built above.
  return gateway::call_positional(
      facts_type.get(), {statements.get(), to_flag(rows.is_empty_or_docstring_only).get(),
                         to_flag(rows.is_pure_reexport).get(), count.get(), dunder_all.get(), import_time_calls.get(),
                         main_entry_names.get(), main_calls.get(), model_classes.get(), type_declarations.get(),
                         exception_classes.get()});
}

Ref dataclass_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  // Dataclass rows are computed here from the module, line index and source on every call and held
  // by value.
  const std::vector<DataclassRow> rows = dataclass_rows(handle.module(), handle.line_index(), handle.source());
  Ref fact_type = gateway::model_type("DataclassFact");
  if (!fact_type) return {};
  return bindings::tuple_map(rows, [&](const DataclassRow& row) -> Ref {
    // Field names become a frozenset, so their declaration order is not kept.
    Ref fields = frozen_names(std::span<const std::string>(row.field_names));
    if (!fields) return {};
    Ref name = to_text(row.name);
    if (!name) return {};
    Ref location = location_object(path, row.location.first, row.location.second);
    if (!location) return {};
    // After name, location and fields come the row's two flags, frozen and is_bare_dataclass_name,
    // as Python booleans.
    return gateway::call_positional(fact_type.get(), {name.get(), location.get(), fields.get(),
                                                      to_flag(row.frozen).get(),
                                                      to_flag(row.is_bare_dataclass_name).get()});
  });
}

}  // namespace vorlen::facts::extension::conversion
