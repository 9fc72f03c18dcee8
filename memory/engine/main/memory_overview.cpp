// memory_overview: twelve counts of a published memory index.
#include "memory/engine/main/memory_overview.hpp"

#include "memory/engine/helpers/querying/overviews.hpp"

namespace vorlen::memory::engine {

support::Result<MemoryOverview, MemoryIndexError> memory_overview(const std::filesystem::path& database_path) {
  return overviews::read(database_path);
}

}  // namespace vorlen::memory::engine
