// Module declaration and dataclass rows as model objects.
#pragma once

#include <span>

#include "bindings/ref.hpp"
#include "facts/extension/helpers/gateway/program.hpp"

namespace vorlen::facts::extension::conversion {

// ModuleDeclarationFacts of the handle's `declarations` rows.
bindings::Ref module_declaration_facts_object(gateway::ProgramHandle& handle, PyObject* path);

// A tuple of DataclassFact, the rows computed anew.
bindings::Ref dataclass_facts_object(gateway::ProgramHandle& handle, PyObject* path);

// A tuple of two-argument NamedCallFact objects in row order.
bindings::Ref named_call_facts(PyObject* path, std::span<const NamedCallRow> rows);

// A tuple of TypeDeclarationFact objects in row order.
bindings::Ref type_declaration_facts(PyObject* path, std::span<const TypeDeclarationRow> rows);

}  // namespace vorlen::facts::extension::conversion
