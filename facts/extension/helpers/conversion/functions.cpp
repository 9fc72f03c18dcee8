// Function metric and parameter mutation conversions.
#include "facts/extension/helpers/conversion/functions.hpp"

#include <vector>

#include "facts/extension/helpers/conversion/declarations.hpp"
#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"

namespace vorlen::facts::extension::conversion {

using bindings::Ref;

// Metric facts are built one by one into a vector so the top-level list can reuse them by ordinal
// before both are turned into tuples.
Ref function_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const FunctionMetricRows& metrics = handle.function_metrics();
  Ref metric_type = gateway::model_type("FunctionMetricFact");
  if (!metric_type) return {};
  std::vector<Ref> objects;
  objects.reserve(metrics.rows.size());
  for (const FunctionMetricRow& row : metrics.rows) {
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    // Each row's values are converted first and then checked together, before the fact is built.
    Ref name = to_text(row.name), statements = to_int(row.statement_count), callees = to_int(row.callee_count),
        assigned = to_int(row.assigned_name_count), parameters = to_int(row.parameter_count),
        positional = to_int(row.positional_parameter_count), dunder = to_flag(row.is_dunder);
    if (!name || !statements || !callees || !assigned || !parameters || !positional) return {};
    // Eight positional arguments, in the order FunctionMetricFact's constructor expects; swapping
    // two counts would mislabel them.
    Ref fact = gateway::call_positional(metric_type.get(), {location.get(), name.get(), statements.get(), callees.get(),
                                                            assigned.get(), parameters.get(), positional.get(),
                                                            dunder.get()});
    if (!fact) return {};
    objects.push_back(std::move(fact));
  }
  std::vector<Ref> top_level;
  // Top-level entries are ordinals into metrics.rows; one past the end is skipped, so with three
  // rows the ordinals 0 and 3 give a one-element top tuple.
  for (std::size_t ordinal : metrics.top_level) {
    if (ordinal < objects.size()) top_level.push_back(objects[ordinal]);
  }
  // objects is moved only after top_level has taken its entries; moving it first would leave
  // nothing to index.
  Ref all = bindings::tuple_from(std::move(objects));
  if (!all) return {};
  Ref top = bindings::tuple_from(std::move(top_level));
  if (!top) return {};
  return gateway::make_model("FunctionFacts", {all.get(), top.get()});
}

Ref parameter_mutation_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const auto& rows = handle.parameter_mutations();
  Ref fact_type = gateway::model_type("ParameterMutationFact");
  if (!fact_type) return {};
  return bindings::tuple_map(rows, [&](const ParameterMutationRow& row) -> Ref {
    // Function and parameter names are converted before the location; the three flags go in as
    // Python booleans.
    Ref function = to_text(row.function_name), parameter = to_text(row.parameter_name);
    if (!function || !parameter) return {};
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    return gateway::call_positional(fact_type.get(),
                                    {function.get(), parameter.get(), location.get(), to_flag(row.is_returned).get(),
                                     to_flag(row.is_dunder).get(), to_flag(row.is_setter).get()});
  });
}

}  // namespace vorlen::facts::extension::conversion
