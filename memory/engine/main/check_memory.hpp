// Checking a repository's memory tree: the index is published only when the tree has no diagnostic.
#pragma once

#include <filesystem>

#include "memory/engine/errors.hpp"
#include "memory/engine/models/index_summary.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine {

// Every diagnostic of the tree, and the counts of the new index when it was
// published; with any diagnostic nothing is published and no counts come back.
support::Result<MemoryCheckResult, MemoryIndexError> check_memory(const std::filesystem::path& repository_root,
                                                                   const std::filesystem::path& database_path);

}  // namespace vorlen::memory::engine
