// Rebuilding the index of a repository's memory tree, whatever diagnostics the tree has.
#include "memory/engine/main/rebuild_memory_index.hpp"

#include "memory/engine/main/publish_discovery.hpp"
#include "memory/source/main/collect_memory_sources.hpp"

namespace vorlen::memory::engine {

support::Result<IndexSummary, MemoryIndexError> rebuild_memory_index(const std::filesystem::path& repository_root,
                                                                      const std::filesystem::path& database_path) {
  auto published = publish_discovery(source::collect_memory_sources(repository_root), database_path, false);
  if (!published) return support::err(std::move(published).error());
  return published->summary;
}

}  // namespace vorlen::memory::engine
