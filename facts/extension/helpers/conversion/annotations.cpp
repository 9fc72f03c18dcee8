// Missing-annotation and outer-state mutation conversions.
#include "facts/extension/helpers/conversion/annotations.hpp"

#include "facts/extension/helpers/conversion/declarations.hpp"
#include "facts/extension/helpers/conversion/state.hpp"
#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"

namespace vorlen::facts::extension::conversion {

using bindings::Ref;

// The model class is looked up once per call, before any row, and each row then becomes one
// instance built from its name and a SourceLocation of its line and column; the lambda hands back
// an empty Ref as its failure signal.
Ref named_facts(PyObject* path, gateway::ClassName class_name, std::span<const NamedLocationRow> rows) {
  Ref fact_type = gateway::model_type(class_name);
  if (!fact_type) return {};
  return bindings::tuple_map(rows, [&](const NamedLocationRow& row) -> Ref {
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    Ref name = to_text(row.name);
    if (!name) return {};
    return gateway::call_positional(fact_type.get(), {name.get(), location.get()});
  });
}

Ref annotation_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const AnnotationRows& rows = handle.annotations();
  // The five groups are built in the order AnnotationFacts takes them, and the first empty Ref
  // ends the function, so later groups are never built.
  Ref parameters = named_facts(path, "MissingParameterAnnotationFact", rows.parameters);
  if (!parameters) return {};
  Ref returns = named_facts(path, "MissingReturnAnnotationFact", rows.returns);
  if (!returns) return {};
  Ref local_type = gateway::model_type("MissingLocalAnnotationFact");
  if (!local_type) return {};
  Ref locals = bindings::tuple_map(rows.locals, [&](const LocalAnnotationRow& row) -> Ref {
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    Ref name = to_text(row.name);
    if (!name) return {};
    // Locals take a third argument, a flag for whether a literal was assigned, which the shared
    // named_facts helper cannot pass.
    return gateway::call_positional(local_type.get(),
                                    {name.get(), location.get(), to_flag(row.assigned_literal).get()});
  });
  if (!locals) return {};
  // Module and class variables use the same fact class; only their position in AnnotationFacts
  // tells them apart.
  Ref module_variables = named_facts(path, "MissingVariableAnnotationFact", rows.module_variables);
  if (!module_variables) return {};
  Ref class_variables = named_facts(path, "MissingVariableAnnotationFact", rows.class_variables);
  if (!class_variables) return {};
  return gateway::make_model("AnnotationFacts", {parameters.get(), returns.get(), locals.get(),
                                                 module_variables.get(), class_variables.get()});
}

Ref outer_state_mutation_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const std::vector<SourceRangeRow>& rows = handle.outer_state_mutations();
  Ref fact_type = gateway::model_type("OuterStateMutationFact");
  if (!fact_type) return {};
  // Each row yields a one-argument fact wrapping a SourceRange that source_range_object builds
  // from the whole row.
  return bindings::tuple_map(rows, [&](const SourceRangeRow& row) -> Ref {
    Ref range = source_range_object(path, row);
    if (!range) return {};
    return gateway::call_positional(fact_type.get(), {range.get()});
  });
}

}  // namespace vorlen::facts::extension::conversion
