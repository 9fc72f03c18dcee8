// Python-visible function contract family.
#include "facts/extension/helpers/gateway/contract_bindings.hpp"

#include "facts/extension/helpers/conversion/contracts.hpp"
#include "facts/extension/helpers/gateway/family_frame.hpp"
#include "facts/extension/helpers/gateway/signatures.hpp"

namespace vorlen::facts::extension::gateway {

PyObject* function_contract_facts(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  // The (handle, path) extraction, the handle check and the error guard are left to
  // family_function; only the argument signature and the conversion that builds the contract model
  // objects belong to this family.
  return family_function(module, function_contract_facts_signature, args, nargsf, kwnames,
                         conversion::function_contract_facts_object);
}

}  // namespace vorlen::facts::extension::gateway
