// Class declaration rows as model objects.
#pragma once

#include "bindings/ref.hpp"
#include "facts/extension/helpers/gateway/program.hpp"

namespace vorlen::facts::extension::conversion {

// A tuple of ClassDeclarationFact in row order; the methods of one class share
// one owner DefinitionIdentity built from the class's name and location.
bindings::Ref class_declaration_facts_object(gateway::ProgramHandle& handle, PyObject* path);

}  // namespace vorlen::facts::extension::conversion
