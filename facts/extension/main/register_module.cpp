// The facts side's function table, in registration order.
#include "facts/extension/main/register_module.hpp"

#include "bindings/ref.hpp"
#include "bindings/registration.hpp"
#include "facts/extension/helpers/gateway/annotation_bindings.hpp"
#include "facts/extension/helpers/gateway/bindings.hpp"
#include "facts/extension/helpers/gateway/contract_bindings.hpp"
#include "facts/extension/helpers/gateway/declaration_bindings.hpp"
#include "facts/extension/helpers/gateway/harness_bindings.hpp"
#include "facts/extension/helpers/gateway/module_shape_bindings.hpp"
#include "facts/extension/helpers/gateway/program_type.hpp"
#include "facts/extension/helpers/gateway/rule_authoring_bindings.hpp"
#include "facts/extension/helpers/gateway/signatures.hpp"
#include "facts/snapshot/bindings/snapshot_bindings.hpp"

namespace vorlen::facts::extension {
namespace {

using bindings::FunctionSpec;
namespace g = gateway;

// The array order is the registration order, and bindings::add_functions receives the whole array.
// Only the backend_version entry puts nullptr in the second slot and its function in the third;
// every other entry passes the function second. Adding a function takes a VORLEN_SIGNATURE line
// plus an entry here that joins the signature and the function of the same name.
const FunctionSpec kFactFunctions[] = {
    FunctionSpec{g::annotation_facts_signature, g::annotation_facts},
    FunctionSpec{g::backend_version_signature, nullptr, g::backend_version},
    FunctionSpec{g::check_syntax_signature, g::check_syntax},
    FunctionSpec{g::dataclass_facts_signature, g::dataclass_facts},
    FunctionSpec{g::project_facts_signature, g::project_facts},
    FunctionSpec{g::list_syntax_nodes_signature, g::list_syntax_nodes},
    FunctionSpec{g::comment_facts_signature, g::comment_facts},
    FunctionSpec{g::evaluate_rule_call_facts_signature, g::evaluate_rule_call_facts},
    FunctionSpec{g::function_contract_facts_signature, g::function_contract_facts},
    FunctionSpec{g::function_facts_signature, g::function_facts},
    FunctionSpec{g::locate_byte_offset_signature, g::locate_byte_offset},
    FunctionSpec{g::parameter_mutation_facts_signature, g::parameter_mutation_facts},
    FunctionSpec{g::module_declaration_facts_signature, g::module_declaration_facts},
    FunctionSpec{g::outer_state_mutation_facts_signature, g::outer_state_mutation_facts},
    FunctionSpec{g::extract_fact_rows_signature, g::extract_fact_rows},
    FunctionSpec{g::parse_program_signature, g::parse_program},
    FunctionSpec{g::parse_programs_signature, g::parse_programs},
    FunctionSpec{g::reference_facts_signature, g::reference_facts},
    FunctionSpec{g::test_function_facts_signature, g::test_function_facts},
    FunctionSpec{g::test_module_facts_signature, g::test_module_facts},
    FunctionSpec{g::hygiene_facts_signature, g::hygiene_facts},
    FunctionSpec{g::control_flow_facts_signature, g::control_flow_facts},
    FunctionSpec{g::class_declaration_facts_signature, g::class_declaration_facts},
    FunctionSpec{g::assignment_reference_facts_signature, g::assignment_reference_facts},
    FunctionSpec{g::named_call_facts_signature, g::named_call_facts},
    FunctionSpec{g::local_call_edge_facts_signature, g::local_call_edge_facts},
    FunctionSpec{g::comparison_facts_signature, g::comparison_facts},
    FunctionSpec{g::parameter_mutation_occurrence_facts_signature, g::parameter_mutation_occurrence_facts},
    FunctionSpec{g::walk_python_files_signature, snapshot::bindings::walk_python_files},
    FunctionSpec{g::hash_source_files_signature, snapshot::bindings::hash_source_files},
    FunctionSpec{g::observe_repository_stats_signature, snapshot::bindings::observe_repository_stats},
    FunctionSpec{g::observe_repository_python_globs_signature, snapshot::bindings::observe_repository_python_globs},
    FunctionSpec{g::observe_repository_contexts_signature, snapshot::bindings::observe_repository_contexts},
};

}  // namespace

// The functions go in before the ProgramHandle type. The first failure returns -1 and skips every
// later step, so if add_functions fails, the type is never added.
int register_fact_functions(PyObject* module) {
  // Any nonzero result counts as a failure.
  if (bindings::add_functions(module, kFactFunctions) != 0) return -1;
  // A null type ends registration with -1; the header states that a Python error is set in that
  // case.
  PyObject* type = gateway::program_handle_type();
  if (type == nullptr) return -1;
  // Ref::steal takes ownership of the new reference from PyUnicode_FromString, and the !name check
  // catches a failed allocation before the name is used.
  bindings::Ref name = bindings::Ref::steal(PyUnicode_FromString("ProgramHandle"));
  if (!name) return -1;
  // The class is exposed under the attribute "ProgramHandle", and the result of add_named_object
  // is passed back unchanged.
  return bindings::add_named_object(module, name.get(), type);
}

}  // namespace vorlen::facts::extension
