// memory_relation_schema: one documented relation by name.
#include "memory/engine/main/memory_relation_schema.hpp"

#include "memory/engine/helpers/reporting/schema_metadata.hpp"

namespace vorlen::memory::engine {

std::optional<MemorySchemaRelation> memory_relation_schema(std::string_view name) {
  return schema_metadata::find_relation(name);
}

}  // namespace vorlen::memory::engine
