// Python-visible rule-authoring families.
#include "facts/extension/helpers/gateway/rule_authoring_bindings.hpp"

#include "facts/extension/helpers/conversion/rule_authoring.hpp"
#include "facts/extension/helpers/gateway/family_frame.hpp"
#include "facts/extension/helpers/gateway/signatures.hpp"

namespace vorlen::facts::extension::gateway {

PyObject* parameter_mutation_occurrence_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf,
                                              PyObject* kwnames) {
  return family_function(module, parameter_mutation_occurrence_facts_signature, args, nargsf, kwnames,
                         conversion::parameter_mutation_occurrence_facts_object);
}

}  // namespace vorlen::facts::extension::gateway
