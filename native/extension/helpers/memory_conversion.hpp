// Memory results as plain Python values.
#pragma once

#include "bindings/ref.hpp"
#include "memory/engine/models/memory_schema.hpp"

namespace vorlen::native::extension {

// (schema_version, parser_contract_version, ((name, kind, description), ...)).
bindings::Ref memory_schema_object(const memory::engine::MemorySchema& schema);

// (name, kind, description, ((column, type, nullable, description), ...)).
bindings::Ref memory_relation_schema_object(const memory::engine::MemorySchemaRelation& relation);

}  // namespace vorlen::native::extension
