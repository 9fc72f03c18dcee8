// Missing-annotation and outer-state mutation rows as model objects.
#pragma once

#include <span>

#include "bindings/ref.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"
#include "facts/extension/helpers/gateway/program.hpp"

namespace vorlen::facts::extension::conversion {

// One instance of the named class per row: (name, SourceLocation(path, line, column)).
bindings::Ref named_facts(PyObject* path, gateway::ClassName class_name, std::span<const NamedLocationRow> rows);

// AnnotationFacts(parameters, returns, locals, module variables, class variables).
bindings::Ref annotation_facts_object(gateway::ProgramHandle& handle, PyObject* path);

// A tuple of OuterStateMutationFact(SourceRange) in row order.
bindings::Ref outer_state_mutation_facts_object(gateway::ProgramHandle& handle, PyObject* path);

}  // namespace vorlen::facts::extension::conversion
