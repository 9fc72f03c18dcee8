// Bringing a published index in step with a discovery of the tree, rebuilding only when they differ.
#pragma once

#include <filesystem>

#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/publication/file_operations.hpp"
#include "memory/engine/models/sync_summary.hpp"
#include "memory/source/models.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::synchronisation {

// Compares the discovery with what the index at the path holds and publishes
// a new index when a source was added, changed, moved or removed, or when the
// index is stale. The only errors are the publication's; a failed publication
// leaves the old index in place. Of documents sharing an identity the one the
// build keeps is compared, so a standing collision does not force rebuilds.
support::Result<SyncSummary, MemoryIndexError> sync(source::DiscoveryResult discovery,
                                                    const std::filesystem::path& database_path);

// The same, publishing through given file operations (tests make them fail).
support::Result<SyncSummary, MemoryIndexError> sync(source::DiscoveryResult discovery,
                                                    const std::filesystem::path& database_path,
                                                    const publication::FileOperations& files);

}  // namespace vorlen::memory::engine::synchronisation
