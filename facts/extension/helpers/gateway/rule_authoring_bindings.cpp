// Python-visible rule-authoring families.
#include "facts/extension/helpers/gateway/rule_authoring_bindings.hpp"

#include "facts/extension/helpers/conversion/rule_authoring.hpp"
#include "facts/extension/helpers/gateway/family_frame.hpp"
#include "facts/extension/helpers/gateway/signatures.hpp"

namespace vorlen::facts::extension::gateway {

// Each wrapper forwards its fast-call arguments unchanged to family_function, together with the
// signature generated for its own name and the matching routine from the conversion namespace. It
// returns whatever family_function returns, errors included, and adds no checks of its own.
PyObject* parameter_mutation_occurrence_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf,
                                              PyObject* kwnames) {
  // The signature and the conversion routine must both belong to this family; pairing one family's
  // signature with another's routine would publish that routine under the wrong name.
  return family_function(module, parameter_mutation_occurrence_facts_signature, args, nargsf, kwnames,
                         conversion::parameter_mutation_occurrence_facts_object);
}

PyObject* named_call_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  // Same pattern as above, with the named_call_facts signature and routine.
  return family_function(module, named_call_facts_signature, args, nargsf, kwnames, conversion::named_call_facts_object);
}

PyObject* local_call_edge_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, local_call_edge_facts_signature, args, nargsf, kwnames, conversion::local_call_edge_facts_object);
}

PyObject* assignment_reference_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, assignment_reference_facts_signature, args, nargsf, kwnames, conversion::assignment_reference_facts_object);
}

PyObject* comparison_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, comparison_facts_signature, args, nargsf, kwnames, conversion::comparison_facts_object);
}

}  // namespace vorlen::facts::extension::gateway
