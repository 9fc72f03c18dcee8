// Test-harness rows as model objects: control flow, pytest test functions and evaluate-rule calls.
#pragma once

#include "bindings/ref.hpp"
#include "facts/extension/helpers/gateway/program.hpp"

namespace vorlen::facts::extension::conversion {

// (tuple of FunctionConditionalFact, tuple of SourceLocation, tuple of SourceLocation).
bindings::Ref control_flow_facts_objects(gateway::ProgramHandle& handle, PyObject* path);

// A tuple of PytestFunctionFact in row order.
bindings::Ref test_function_facts_object(gateway::ProgramHandle& handle, PyObject* path);

// A tuple of EvaluateRuleCallFact; the rows are extracted anew on every call.
bindings::Ref evaluate_rule_call_facts_object(gateway::ProgramHandle& handle, PyObject* path);

}  // namespace vorlen::facts::extension::conversion
