// Hygiene rows as one HygieneFacts object.
#pragma once

#include "bindings/ref.hpp"
#include "facts/extension/helpers/gateway/program.hpp"

namespace vorlen::facts::extension::conversion {

// HygieneFacts(six tuples of SourceLocation, in the order of the row lists).
bindings::Ref hygiene_facts_object(gateway::ProgramHandle& handle, PyObject* path);

}  // namespace vorlen::facts::extension::conversion
