// memory_relation_schema: one documented relation by name.
#pragma once

#include <optional>
#include <string_view>

#include "memory/engine/models/memory_schema.hpp"

namespace vorlen::memory::engine {

// "documents" and "memory.documents" name the same relation; nothing for any
// other name. The record refers to static constants; never fails.
std::optional<MemorySchemaRelation> memory_relation_schema(std::string_view name);

}  // namespace vorlen::memory::engine
