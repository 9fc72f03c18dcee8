// sync_memory_index: bring a repository's memory index in step with its tree.
#pragma once

#include <filesystem>

#include "memory/engine/errors.hpp"
#include "memory/engine/models/sync_summary.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine {

// Discovers the tree and rebuilds the index at the database path only when a
// source differs from what the index holds or the index is stale.
support::Result<SyncSummary, MemoryIndexError> sync_memory_index(const std::filesystem::path& repository_root,
                                                                  const std::filesystem::path& database_path);

}  // namespace vorlen::memory::engine
