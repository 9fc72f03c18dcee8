// memory_schema: the documented relations with the schema versions.
#pragma once

#include "memory/engine/models/memory_schema.hpp"

namespace vorlen::memory::engine {

// The twenty relations in catalogue order, schema version 3, parser contract
// version 1. The records refer to static constants; never fails.
MemorySchema memory_schema();

}  // namespace vorlen::memory::engine
