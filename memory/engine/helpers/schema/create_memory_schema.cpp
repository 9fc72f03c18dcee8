// Creating the schema in a fresh index database.
#include "memory/engine/helpers/schema/create_memory_schema.hpp"

#include "memory/engine/helpers/schema/schema_text.hpp"

namespace vorlen::memory::engine {

support::Result<support::Unit, MemoryIndexError> create_memory_schema(sqlite::Connection& connection) {
  auto done = connection.exec(kMemorySchemaSql);
  if (!done) return support::err(sqlite_error(context::create_memory_schema, std::move(done).error()));
  return support::Unit{};
}

}  // namespace vorlen::memory::engine
