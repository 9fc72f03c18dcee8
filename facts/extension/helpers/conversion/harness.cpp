// Conversions of the test-harness families.
#include "facts/extension/helpers/conversion/harness.hpp"

#include <optional>
#include <string>
#include <vector>

#include "facts/extension/helpers/conversion/declarations.hpp"
#include "facts/extension/helpers/conversion/state.hpp"
#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"
#include "facts/facts/main/evaluate_rule_call_rows.hpp"

namespace vorlen::facts::extension::conversion {

using bindings::Ref;

namespace {

// Maps each string to a Python str in the vector's order.
Ref text_tuple(const std::vector<std::string>& texts) {
  return bindings::tuple_map(texts, [](const std::string& text) { return to_text(text); });
}

// An absent string becomes None, so the caller's emptiness check only catches a failed conversion.
Ref optional_text(const std::optional<std::string>& text) { return text ? to_text(*text) : bindings::none(); }

// Same as optional_text for a (line, column) point: absent gives None, present gives a
// SourceLocation.
Ref optional_location(PyObject* path, const std::optional<SourcePoint>& location) {
  return location ? location_object(path, location->first, location->second) : bindings::none();
}

Ref parametrize_object(PyObject* path, const ParametrizeRow& row) {
  // The case type is looked up once per parametrize row and shared by all its cases.
  Ref case_type = gateway::model_type("ParametrizeCaseFact");
  if (!case_type) return {};
  Ref cases = bindings::tuple_map(row.cases, [&](const ParametrizeCaseRow& entry) -> Ref {
    Ref location = location_object(path, entry.location.first, entry.location.second);
    if (!location) return {};
    Ref constructor = optional_text(entry.constructor);
    if (!constructor) return {};
    // Each case carries its location, an optional constructor name and whether it is a dict.
    return gateway::call_positional(case_type.get(), {location.get(), constructor.get(), to_flag(entry.is_dict).get()});
  });
  if (!cases) return {};
  Ref fact_type = gateway::model_type("ParametrizeFact");
  if (!fact_type) return {};
  Ref count = to_int(row.argument_count);
  if (!count) return {};
  Ref argnames = optional_text(row.argnames);
  if (!argnames) return {};
  // Eight positional arguments whose order must match ParametrizeFact's constructor; the five
  // flags sit between argnames and the case tuple.
  return gateway::call_positional(
      fact_type.get(), {count.get(), argnames.get(), to_flag(row.has_ids).get(), to_flag(row.ids_description_lambda).get(),
                        to_flag(row.cases_from_comprehension).get(), to_flag(row.cases_literal).get(),
                        to_flag(row.cases_empty).get(), cases.get()});
}

// The model type is passed in by the caller so it is fetched once per test function instead of
// once per dimension.
Ref dimension_object(PyObject* type, PyObject* path, const DimensionRow& row) {
  Ref names = text_tuple(row.names);
  if (!names) return {};
  Ref decorator = location_object(path, row.decorator_location.first, row.decorator_location.second);
  if (!decorator) return {};
  Ref values = optional_location(path, row.values_location);
  if (!values) return {};
  Ref cases = location_tuple(path, row.case_locations);
  if (!cases) return {};
  return gateway::call_positional(type, {decorator.get(), names.get(), values.get(), cases.get(),
                                         to_flag(row.dynamic).get()});
}

// An absent list becomes None, a present one a tuple of str.
Ref optional_text_tuple(const std::optional<std::vector<std::string>>& texts) {
  return texts ? text_tuple(*texts) : bindings::none();
}

Ref static_reference_object(const std::optional<StaticReferenceRow>& row) {
  // The optional is checked before the type lookup, so an absent reference costs no lookup.
  if (!row) return bindings::none();
  Ref type = gateway::model_type("StaticReferenceFact");
  if (!type) return {};
  Ref module = to_text(row->module), name = to_text(row->name);
  if (!module || !name) return {};
  return gateway::call_positional(type.get(), {module.get(), name.get()});
}

}  // namespace

// Returns a plain three-tuple rather than a model: the function conditionals, then complex
// comprehension locations, then test conditional locations.
Ref control_flow_facts_objects(gateway::ProgramHandle& handle, PyObject* path) {
  const ControlFlowRows& rows = handle.control_flow();
  Ref fact_type = gateway::model_type("FunctionConditionalFact");
  if (!fact_type) return {};
  // Each conditional fact holds the function name, its decorator names and the source range of the
  // conditional.
  Ref conditionals = bindings::tuple_map(rows.function_conditionals, [&](const FunctionConditionalRow& row) -> Ref {
    Ref decorators = text_tuple(row.decorators);
    if (!decorators) return {};
    Ref range = source_range_object(path, row.range);
    if (!range) return {};
    Ref name = to_text(row.function_name);
    if (!name) return {};
    return gateway::call_positional(fact_type.get(), {name.get(), decorators.get(), range.get()});
  });
  if (!conditionals) return {};
  Ref comprehensions = location_tuple(path, rows.complex_comprehensions);
  if (!comprehensions) return {};
  Ref tests = location_tuple(path, rows.test_conditionals);
  if (!tests) return {};
  return tuple_of({std::move(conditionals), std::move(comprehensions), std::move(tests)});
}

}  // namespace vorlen::facts::extension::conversion

namespace vorlen::facts::extension::conversion {

Ref test_function_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const auto& rows = handle.test_functions();
  Ref fact_type = gateway::model_type("PytestFunctionFact");
  if (!fact_type) return {};
  return bindings::tuple_map(rows, [&](const TestFunctionRow& row) -> Ref {
    // Argument names go into a frozenset, so their order is lost and duplicates collapse.
    Ref arguments = frozen_names(row.argument_names);
    if (!arguments) return {};
    // A test function without parametrize data gets None.
    Ref parametrize = row.parametrize ? parametrize_object(path, *row.parametrize) : bindings::none();
    if (!parametrize) return {};
    Ref name = to_text(row.name);
    if (!name) return {};
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    Ref annotation = optional_text(row.test_case_annotation);
    if (!annotation) return {};
    Ref conditionals = location_tuple(path, row.conditionals);
    if (!conditionals) return {};
    // Looked up inside the per-row lambda, so this happens once per test function, even one
    // without dimensions.
    Ref dimension_type = gateway::model_type("ParametrizeDimensionFact");
    if (!dimension_type) return {};
    Ref dimensions = bindings::tuple_map(
        row.dimensions, [&](const DimensionRow& dimension) { return dimension_object(dimension_type.get(), path, dimension); });
    if (!dimensions) return {};
    return gateway::call_positional(fact_type.get(),
                                    {name.get(), location.get(), arguments.get(), annotation.get(), parametrize.get(),
                                     to_flag(row.reads_expected).get(), conditionals.get(), dimensions.get()});
  });
}

}  // namespace vorlen::facts::extension::conversion

namespace vorlen::facts::extension::conversion {

Ref evaluate_rule_call_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  // Unlike the control-flow and test-function families, these rows are extracted here from the
  // module, line index and source on every call, and held by value for the conversion.
  const std::vector<EvaluateRuleCallRow> rows =
      evaluate_rule_call_rows(handle.module(), handle.line_index(), handle.source());
  Ref fact_type = gateway::model_type("EvaluateRuleCallFact");
  if (!fact_type) return {};
  // Every optional part of a row becomes None when absent, so each check below only stops on a
  // failed conversion.
  return bindings::tuple_map(rows, [&](const EvaluateRuleCallRow& row) -> Ref {
    Ref call = location_object(path, row.call_location.first, row.call_location.second);
    if (!call) return {};
    Ref function_name = optional_text(row.test_function_name);
    if (!function_name) return {};
    Ref function_location = optional_location(path, row.test_function_location);
    if (!function_location) return {};
    Ref rule_parts = optional_text_tuple(row.rule_parts);
    if (!rule_parts) return {};
    Ref rule_location = optional_location(path, row.rule_location);
    if (!rule_location) return {};
    // An absent rule reference becomes None, checked before any lookup.
    Ref rule_reference = static_reference_object(row.rule_reference);
    if (!rule_reference) return {};
    Ref case_parts = optional_text_tuple(row.test_case_parts);
    if (!case_parts) return {};
    Ref case_location = optional_location(path, row.test_case_location);
    if (!case_location) return {};
    // The row's case form is resolved to a member of the RuleCaseForm model type.
    Ref form = gateway::type_member("RuleCaseForm", row.case_form);
    if (!form) return {};
    Ref cases = location_tuple(path, row.case_locations);
    if (!cases) return {};
    // Eleven positional arguments; the order must follow EvaluateRuleCallFact's constructor, with
    // the unknown-cases flag last.
    return gateway::call_positional(
        fact_type.get(), {call.get(), function_name.get(), function_location.get(), rule_parts.get(),
                          rule_location.get(), rule_reference.get(), case_parts.get(), case_location.get(), form.get(),
                          cases.get(), to_flag(row.unknown_cases).get()});
  });
}

}  // namespace vorlen::facts::extension::conversion
