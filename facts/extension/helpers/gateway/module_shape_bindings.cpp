// Python-visible module-level families.
#include "facts/extension/helpers/gateway/module_shape_bindings.hpp"

#include "facts/extension/helpers/conversion/hygiene_findings.hpp"
#include "facts/extension/helpers/conversion/module_shape.hpp"
#include "facts/extension/helpers/gateway/family_frame.hpp"
#include "facts/extension/helpers/gateway/signatures.hpp"

namespace vorlen::facts::extension::gateway {

// Like every function here, this delegates to family_function, which runs under bindings::guarded,
// extracts exactly two values by the family's signature and checks that the first is a
// ProgramHandle before calling the conversion.
PyObject* reference_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, reference_facts_signature, args, nargsf, kwnames,
                         conversion::reference_facts_object);
}

PyObject* test_module_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, test_module_facts_signature, args, nargsf, kwnames,
                         conversion::test_module_facts_object);
}

// The path object reaches the conversion unchanged; the frame neither reads nor validates it.
PyObject* hygiene_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, hygiene_facts_signature, args, nargsf, kwnames, conversion::hygiene_facts_object);
}

PyObject* comment_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, comment_facts_signature, args, nargsf, kwnames, conversion::comment_facts_object);
}

// The conversion's name ends in _objects, yet the frame handles its result like the others: one
// reference, released to the caller.
PyObject* project_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, project_facts_signature, args, nargsf, kwnames, conversion::project_facts_objects);
}

}  // namespace vorlen::facts::extension::gateway
