// Python-visible functions of the annotation and outer-state mutation families.
#include "facts/extension/helpers/gateway/annotation_bindings.hpp"

#include "facts/extension/helpers/conversion/annotations.hpp"
#include "facts/extension/helpers/gateway/family_frame.hpp"
#include "facts/extension/helpers/gateway/signatures.hpp"

namespace vorlen::facts::extension::gateway {

// Pairs the annotation signature with the conversion that builds annotation facts. family_function
// receives both along with the raw call arguments.
PyObject* annotation_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, annotation_facts_signature, args, nargsf, kwnames,
                         conversion::annotation_facts_object);
}

// Does the same pairing for the outer-state mutation family, with its own signature and
// conversion.
PyObject* outer_state_mutation_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, outer_state_mutation_facts_signature, args, nargsf, kwnames,
                         conversion::outer_state_mutation_facts_object);
}

}  // namespace vorlen::facts::extension::gateway
