// archive_memory: move terminal tasks by age, or named documents and skill bundles, into the archive.
#include "memory/engine/main/archive_memory.hpp"

#include "memory/engine/helpers/archival/archive.hpp"

namespace vorlen::memory::engine {

support::Result<MemoryArchiveResult, MemoryIndexError> archive_memory(
    const std::filesystem::path& repository_root, const std::filesystem::path& database_path,
    std::span<const std::filesystem::path> requested_paths, std::uint64_t archive_after_days, bool confirmed) {
  return archive::archive(repository_root, database_path, requested_paths, archive_after_days, confirmed);
}

}  // namespace vorlen::memory::engine
