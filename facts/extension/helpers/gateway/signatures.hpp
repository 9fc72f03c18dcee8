// Names and parameter lists of the Python-visible facts functions.
#pragma once

#include "bindings/arguments.hpp"

// Declares the signature `name##_signature` of a function with parameters.
#define VORLEN_SIGNATURE(name, ...)                                       \
  inline constexpr const char* name##_parameters[] = {__VA_ARGS__};       \
  inline constexpr ::vorlen::bindings::Signature name##_signature{#name, name##_parameters}

namespace vorlen::facts::extension::gateway {

// Each use expands to an array name##_parameters holding the quoted names and a Signature named
// name##_signature, built from the stringified name and that array. So this line gives
// annotation_facts_signature, with the name "annotation_facts" and the parameters {"handle",
// "path"}.
VORLEN_SIGNATURE(annotation_facts, "handle", "path");
// This one is written out rather than made with the macro, because an empty braced initializer
// cannot define the array of unknown bound that name##_parameters needs; C++ does not allow a
// zero-size array.
inline constexpr ::vorlen::bindings::Signature backend_version_signature{"backend_version", {}};
// check_syntax, list_syntax_nodes and parse_program share the parameters "source", "major" and
// "minor"; parse_programs takes "sources" in place of "source".
VORLEN_SIGNATURE(check_syntax, "source", "major", "minor");
VORLEN_SIGNATURE(dataclass_facts, "handle", "path");
VORLEN_SIGNATURE(project_facts, "handle", "path");
VORLEN_SIGNATURE(list_syntax_nodes, "source", "major", "minor");
VORLEN_SIGNATURE(comment_facts, "handle", "path");
VORLEN_SIGNATURE(evaluate_rule_call_facts, "handle", "path");
VORLEN_SIGNATURE(function_contract_facts, "handle", "path");
VORLEN_SIGNATURE(function_facts, "handle", "path");
VORLEN_SIGNATURE(locate_byte_offset, "source", "offset");
VORLEN_SIGNATURE(parameter_mutation_facts, "handle", "path");
VORLEN_SIGNATURE(module_declaration_facts, "handle", "path");
VORLEN_SIGNATURE(outer_state_mutation_facts, "handle", "path");
VORLEN_SIGNATURE(extract_fact_rows, "requests");
VORLEN_SIGNATURE(parse_program, "source", "major", "minor");
VORLEN_SIGNATURE(parse_programs, "sources", "major", "minor");
VORLEN_SIGNATURE(reference_facts, "handle", "path");
VORLEN_SIGNATURE(test_function_facts, "handle", "path");
VORLEN_SIGNATURE(test_module_facts, "handle", "path");
VORLEN_SIGNATURE(hygiene_facts, "handle", "path");
VORLEN_SIGNATURE(control_flow_facts, "handle", "path");
VORLEN_SIGNATURE(class_declaration_facts, "handle", "path");
// The rule-authoring families use the same "handle" and "path" pair as the other handle-based
// families, and their wrappers pass exactly these signatures.
VORLEN_SIGNATURE(assignment_reference_facts, "handle", "path");
VORLEN_SIGNATURE(named_call_facts, "handle", "path");
VORLEN_SIGNATURE(local_call_edge_facts, "handle", "path");
VORLEN_SIGNATURE(comparison_facts, "handle", "path");
VORLEN_SIGNATURE(parameter_mutation_occurrence_facts, "handle", "path");
// The last five signatures are declared here with the rest, but register_module.cpp pairs them
// with functions from snapshot::bindings, not from gateway.
VORLEN_SIGNATURE(walk_python_files, "roots");
VORLEN_SIGNATURE(hash_source_files, "paths");
VORLEN_SIGNATURE(observe_repository_stats, "repo_root", "queries");
VORLEN_SIGNATURE(observe_repository_python_globs, "repo_root", "queries");
VORLEN_SIGNATURE(observe_repository_contexts, "repo_root", "queries");

}  // namespace vorlen::facts::extension::gateway
