// memory_schema: the documented relations with the schema versions.
#include "memory/engine/main/memory_schema.hpp"

#include "memory/engine/helpers/reporting/schema_metadata.hpp"
#include "memory/engine/helpers/schema/schema_text.hpp"

namespace vorlen::memory::engine {

MemorySchema memory_schema() {
  return MemorySchema{schema_metadata::relations(), kSchemaVersion, kParserContractVersion};
}

}  // namespace vorlen::memory::engine
