// Rule-authoring rows as model objects.
#pragma once

#include "bindings/ref.hpp"
#include "facts/extension/helpers/gateway/program.hpp"

namespace vorlen::facts::extension::conversion {

// A tuple of ParameterMutationOccurrenceFact in row order.
bindings::Ref parameter_mutation_occurrence_facts_object(gateway::ProgramHandle& handle, PyObject* path);

}  // namespace vorlen::facts::extension::conversion
