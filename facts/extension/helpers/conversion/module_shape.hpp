// Module-level rows as model objects: references, test-module layout, comments, project calls.
#pragma once

#include "bindings/ref.hpp"
#include "facts/extension/helpers/gateway/program.hpp"

namespace vorlen::facts::extension::conversion {

// ReferenceFacts(imports, references); an import appears in both as the very same ImportFact.
bindings::Ref reference_facts_object(gateway::ProgramHandle& handle, PyObject* path);

// PytestModuleFacts(flag, four location tuples).
bindings::Ref test_module_facts_object(gateway::ProgramHandle& handle, PyObject* path);

// A tuple of CommentFact(path, line, column, text), extracted anew on every call.
bindings::Ref comment_facts_object(gateway::ProgramHandle& handle, PyObject* path);

// (tuple of ProjectFunctionFact, ProjectCallFacts(tuple of DiscardedProjectCallFact)),
// computed anew on every call.
bindings::Ref project_facts_objects(gateway::ProgramHandle& handle, PyObject* path);

}  // namespace vorlen::facts::extension::conversion
