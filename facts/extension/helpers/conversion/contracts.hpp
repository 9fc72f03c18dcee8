// Function contract rows as model objects.
#pragma once

#include "bindings/ref.hpp"
#include "facts/extension/helpers/gateway/program.hpp"

namespace vorlen::facts::extension::conversion {

// A tuple of FunctionContractFact in row order, or None when some annotation
// of the module has no display (then nothing is looked up).
bindings::Ref function_contract_facts_object(gateway::ProgramHandle& handle, PyObject* path);

}  // namespace vorlen::facts::extension::conversion
