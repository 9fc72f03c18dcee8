// sync_memory_index: bring a repository's memory index in step with its tree.
#include "memory/engine/main/sync_memory_index.hpp"

#include "memory/engine/helpers/synchronisation/synchronize.hpp"
#include "memory/source/main/collect_memory_sources.hpp"

namespace vorlen::memory::engine {

support::Result<SyncSummary, MemoryIndexError> sync_memory_index(const std::filesystem::path& repository_root,
                                                                  const std::filesystem::path& database_path) {
  return synchronisation::sync(source::collect_memory_sources(repository_root), database_path);
}

}  // namespace vorlen::memory::engine
