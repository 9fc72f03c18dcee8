// memory_schema_sql: the schema text that every build executes.
#include "memory/engine/main/memory_schema_sql.hpp"

#include "memory/engine/helpers/schema/schema_text.hpp"

namespace vorlen::memory::engine {

std::string_view memory_schema_sql() { return kMemorySchemaSql; }

}  // namespace vorlen::memory::engine
