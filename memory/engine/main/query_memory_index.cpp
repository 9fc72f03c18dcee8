// query_memory_index: one bounded, read-only SELECT over a published index.
#include "memory/engine/main/query_memory_index.hpp"

#include "memory/engine/helpers/querying/queries.hpp"

namespace vorlen::memory::engine {

support::Result<MemoryQueryResult, MemoryIndexError> query_memory_index(const std::filesystem::path& database_path,
                                                                        std::string_view sql, std::uint64_t limit) {
  return queries::run(database_path, sql, limit);
}

}  // namespace vorlen::memory::engine
