// Function metric and parameter mutation rows as model objects.
#pragma once

#include "bindings/ref.hpp"
#include "facts/extension/helpers/gateway/program.hpp"

namespace vorlen::facts::extension::conversion {

// FunctionFacts(all metric facts, the top-level ones: the very same objects).
bindings::Ref function_facts_object(gateway::ProgramHandle& handle, PyObject* path);

// A tuple of ParameterMutationFact in row order.
bindings::Ref parameter_mutation_facts_object(gateway::ProgramHandle& handle, PyObject* path);

}  // namespace vorlen::facts::extension::conversion
