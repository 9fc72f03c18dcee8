// Python-visible test-harness families.
#include "facts/extension/helpers/gateway/harness_bindings.hpp"

#include "facts/extension/helpers/conversion/harness.hpp"
#include "facts/extension/helpers/gateway/family_frame.hpp"
#include "facts/extension/helpers/gateway/signatures.hpp"

namespace vorlen::facts::extension::gateway {

// The conversion's name ends in _objects, but the frame treats its result the same way: one
// reference, released to the caller.
PyObject* control_flow_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, control_flow_facts_signature, args, nargsf, kwnames,
                         conversion::control_flow_facts_objects);
}

// Goes through the same frame: arguments extracted by this family's signature, the handle
// unwrapped, the conversion called with handle and path.
PyObject* test_function_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, test_function_facts_signature, args, nargsf, kwnames,
                         conversion::test_function_facts_object);
}

// Rule-call facts come from their own conversion over the same handle and path.
PyObject* evaluate_rule_call_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, evaluate_rule_call_facts_signature, args, nargsf, kwnames,
                         conversion::evaluate_rule_call_facts_object);
}

}  // namespace vorlen::facts::extension::gateway
