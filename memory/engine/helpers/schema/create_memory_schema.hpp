// Creating the schema in a fresh index database.
#pragma once

#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine {

// Runs the schema text as one batch; a failure is "create memory schema".
support::Result<support::Unit, MemoryIndexError> create_memory_schema(sqlite::Connection& connection);

}  // namespace vorlen::memory::engine
