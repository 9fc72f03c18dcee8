// Checking a repository's memory tree: the index is published only when the tree has no diagnostic.
#include "memory/engine/main/check_memory.hpp"

#include "memory/engine/main/publish_discovery.hpp"
#include "memory/source/main/collect_memory_sources.hpp"

namespace vorlen::memory::engine {

support::Result<MemoryCheckResult, MemoryIndexError> check_memory(const std::filesystem::path& repository_root,
                                                                   const std::filesystem::path& database_path) {
  auto published = publish_discovery(source::collect_memory_sources(repository_root), database_path, true);
  if (!published) return support::err(std::move(published).error());
  PublicationResult& result = published.value();
  MemoryCheckResult check;
  if (result.committed) check.counts = result.summary;
  check.diagnostics = std::move(result.diagnostics);
  return check;
}

}  // namespace vorlen::memory::engine
