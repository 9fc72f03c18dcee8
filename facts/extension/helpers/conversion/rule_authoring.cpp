// Rule-authoring conversions.
#include "facts/extension/helpers/conversion/rule_authoring.hpp"

#include "facts/extension/helpers/conversion/declarations.hpp"
#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"

namespace vorlen::facts::extension::conversion {

using bindings::Ref;

Ref parameter_mutation_occurrence_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const auto& rows = handle.parameter_mutation_occurrences();
  Ref fact_type = gateway::model_type("ParameterMutationOccurrenceFact");
  if (!fact_type) return {};
  return bindings::tuple_map(rows, [&](const ParameterMutationOccurrenceRow& row) -> Ref {
    Ref function = to_text(row.function_name), parameter = to_text(row.parameter_name),
        kind = to_text(row.parameter_kind);
    if (!function || !parameter || !kind) return {};
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    return gateway::call_positional(fact_type.get(),
                                    {function.get(), parameter.get(), kind.get(), location.get(),
                                     to_flag(row.is_returned).get(), to_flag(row.is_dunder).get(),
                                     to_flag(row.is_setter).get()});
  });
}

}  // namespace vorlen::facts::extension::conversion
