// Rule-authoring rows as model objects.
#pragma once

#include "bindings/ref.hpp"
#include "facts/extension/helpers/gateway/program.hpp"
#include "facts/facts/rule_authoring_models.hpp"

namespace vorlen::facts::extension::conversion {

// A tuple of ParameterMutationOccurrenceFact in row order.
bindings::Ref parameter_mutation_occurrence_facts_object(gateway::ProgramHandle& handle, PyObject* path);

// QualifiedReferenceFact(kind, lenient name, base name, receiver base name, strict parts).
bindings::Ref qualified_reference_object(const QualifiedReferenceRow& row);

// The Python value of a literal argument: str, bytes, the exact int, float,
// complex, bool or None.
bindings::Ref literal_value_object(const LiteralValue& value);

// Tuples of NamedCallFact, LocalCallEdgeFact, AssignmentReferenceFact and
// ComparisonFact in row order; the first two read one cache, as do the others.
bindings::Ref named_call_facts_object(gateway::ProgramHandle& handle, PyObject* path);
bindings::Ref local_call_edge_facts_object(gateway::ProgramHandle& handle, PyObject* path);
bindings::Ref assignment_reference_facts_object(gateway::ProgramHandle& handle, PyObject* path);
bindings::Ref comparison_facts_object(gateway::ProgramHandle& handle, PyObject* path);

}  // namespace vorlen::facts::extension::conversion
