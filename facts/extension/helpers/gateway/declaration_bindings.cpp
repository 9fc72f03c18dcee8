// Python-visible module declaration, dataclass and class declaration functions.
#include "facts/extension/helpers/gateway/declaration_bindings.hpp"

#include "facts/extension/helpers/conversion/class_declarations.hpp"
#include "facts/extension/helpers/conversion/module_declarations.hpp"
#include "facts/extension/helpers/gateway/family_frame.hpp"
#include "facts/extension/helpers/gateway/signatures.hpp"

namespace vorlen::facts::extension::gateway {

// Each function here is the family_function frame with its own signature and conversion; the
// conversion gets the unwrapped ProgramHandle and the untouched path object, and its result, or
// null with an error, is returned as is.
PyObject* module_declaration_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, module_declaration_facts_signature, args, nargsf, kwnames,
                         conversion::module_declaration_facts_object);
}

PyObject* dataclass_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, dataclass_facts_signature, args, nargsf, kwnames,
                         conversion::dataclass_facts_object);
}

// A first argument that is not a ProgramHandle raises a TypeError naming the parameter "handle"
// before the conversion runs.
PyObject* class_declaration_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return family_function(module, class_declaration_facts_signature, args, nargsf, kwnames,
                         conversion::class_declaration_facts_object);
}

}  // namespace vorlen::facts::extension::gateway
