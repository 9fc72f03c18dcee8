// The facts side's function table, in registration order.
#include "facts/extension/main/register_module.hpp"

#include "bindings/ref.hpp"
#include "bindings/registration.hpp"
#include "facts/extension/helpers/gateway/annotation_bindings.hpp"
#include "facts/extension/helpers/gateway/bindings.hpp"
#include "facts/extension/helpers/gateway/declaration_bindings.hpp"
#include "facts/extension/helpers/gateway/harness_bindings.hpp"
#include "facts/extension/helpers/gateway/program_type.hpp"
#include "facts/extension/helpers/gateway/rule_authoring_bindings.hpp"
#include "facts/extension/helpers/gateway/signatures.hpp"
#include "facts/snapshot/bindings/snapshot_bindings.hpp"

namespace vorlen::facts::extension {
namespace {

using bindings::FunctionSpec;
using bindings::not_implemented;
namespace g = gateway;

#define VORLEN_PENDING(name) FunctionSpec{g::name##_signature, not_implemented<g::name##_signature>}

const FunctionSpec kFactFunctions[] = {
    FunctionSpec{g::annotation_facts_signature, g::annotation_facts},
    FunctionSpec{g::backend_version_signature, nullptr, g::backend_version},
    FunctionSpec{g::check_syntax_signature, g::check_syntax},
    FunctionSpec{g::dataclass_facts_signature, g::dataclass_facts},
    VORLEN_PENDING(project_facts),
    FunctionSpec{g::list_syntax_nodes_signature, g::list_syntax_nodes},
    VORLEN_PENDING(comment_facts),
    FunctionSpec{g::evaluate_rule_call_facts_signature, g::evaluate_rule_call_facts},
    VORLEN_PENDING(function_contract_facts),
    FunctionSpec{g::function_facts_signature, g::function_facts},
    FunctionSpec{g::locate_byte_offset_signature, g::locate_byte_offset},
    FunctionSpec{g::parameter_mutation_facts_signature, g::parameter_mutation_facts},
    FunctionSpec{g::module_declaration_facts_signature, g::module_declaration_facts},
    FunctionSpec{g::outer_state_mutation_facts_signature, g::outer_state_mutation_facts},
    FunctionSpec{g::extract_fact_rows_signature, g::extract_fact_rows},
    FunctionSpec{g::parse_program_signature, g::parse_program},
    FunctionSpec{g::parse_programs_signature, g::parse_programs},
    VORLEN_PENDING(reference_facts),
    FunctionSpec{g::test_function_facts_signature, g::test_function_facts},
    VORLEN_PENDING(test_module_facts),
    VORLEN_PENDING(hygiene_facts),
    FunctionSpec{g::control_flow_facts_signature, g::control_flow_facts},
    FunctionSpec{g::class_declaration_facts_signature, g::class_declaration_facts},
    VORLEN_PENDING(assignment_reference_facts),
    VORLEN_PENDING(named_call_facts),
    VORLEN_PENDING(local_call_edge_facts),
    VORLEN_PENDING(comparison_facts),
    FunctionSpec{g::parameter_mutation_occurrence_facts_signature, g::parameter_mutation_occurrence_facts},
    FunctionSpec{g::walk_python_files_signature, snapshot::bindings::walk_python_files},
    FunctionSpec{g::hash_source_files_signature, snapshot::bindings::hash_source_files},
    FunctionSpec{g::observe_repository_stats_signature, snapshot::bindings::observe_repository_stats},
    FunctionSpec{g::observe_repository_python_globs_signature, snapshot::bindings::observe_repository_python_globs},
    FunctionSpec{g::observe_repository_contexts_signature, snapshot::bindings::observe_repository_contexts},
};

#undef VORLEN_PENDING

}  // namespace

int register_fact_functions(PyObject* module) {
  if (bindings::add_functions(module, kFactFunctions) != 0) return -1;
  PyObject* type = gateway::program_handle_type();
  if (type == nullptr) return -1;
  bindings::Ref name = bindings::Ref::steal(PyUnicode_FromString("ProgramHandle"));
  if (!name) return -1;
  return bindings::add_named_object(module, name.get(), type);
}

}  // namespace vorlen::facts::extension
