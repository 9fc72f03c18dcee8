// The catalogue of the twenty documented relations of the index.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "memory/engine/models/memory_schema.hpp"

namespace vorlen::memory::engine::schema_metadata {

// The prefix under which queries see the index.
inline constexpr std::string_view kSchemaPrefix = "memory.";

// In catalogue order, which is also the order in which a stored index is probed.
std::span<const MemorySchemaRelation> relations();

// The relation of that name, with or without the "memory." prefix; exact and
// case-sensitive, without trimming.
std::optional<MemorySchemaRelation> find_relation(std::string_view name);

}  // namespace vorlen::memory::engine::schema_metadata
