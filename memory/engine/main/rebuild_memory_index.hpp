// Rebuilding the index of a repository's memory tree, whatever diagnostics the tree has.
#pragma once

#include <filesystem>

#include "memory/engine/errors.hpp"
#include "memory/engine/models/index_summary.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine {

// Discovers the tree and publishes it at the database path; the diagnostics are dropped.
support::Result<IndexSummary, MemoryIndexError> rebuild_memory_index(const std::filesystem::path& repository_root,
                                                                      const std::filesystem::path& database_path);

}  // namespace vorlen::memory::engine
