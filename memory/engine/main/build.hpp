// Building a complete index database for one discovery, batch by batch, in one transaction.
#pragma once

#include <filesystem>

#include "memory/engine/errors.hpp"
#include "memory/engine/models/index_summary.hpp"
#include "memory/source/models.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine {

inline constexpr std::size_t kDocumentsPerBatch = 512;

// Creates the database at `database` (a fresh temporary file), loads and
// writes the documents 512 at a time, then the skill files, the links and the
// diagnostics, and commits; with `rollback_invalid` a tree with any diagnostic
// is rolled back instead. Of documents sharing an identity only one is kept.
// On failure the transaction is abandoned and the file is left for the caller
// to remove.
support::Result<PublicationResult, MemoryIndexError> build(source::DiscoveryResult discovery,
                                                           const std::filesystem::path& database,
                                                           bool rollback_invalid);

}  // namespace vorlen::memory::engine
