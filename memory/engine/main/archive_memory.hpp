// archive_memory: move terminal tasks by age, or named documents and skill bundles, into the archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "memory/engine/errors.hpp"
#include "memory/engine/models/memory_archive_result.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine {

// No requested paths archives every terminal task unchanged for
// `archive_after_days` days; otherwise each path names one document or skill
// bundle, terminal tasks only with `confirmed`. The index is synchronised
// after the moves; on any failure the moves are undone.
support::Result<MemoryArchiveResult, MemoryIndexError> archive_memory(
    const std::filesystem::path& repository_root, const std::filesystem::path& database_path,
    std::span<const std::filesystem::path> requested_paths, std::uint64_t archive_after_days, bool confirmed);

}  // namespace vorlen::memory::engine
