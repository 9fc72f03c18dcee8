// Publishing a discovery as the index at a path: built beside it under a unique name, then renamed over it.
#pragma once

#include <filesystem>

#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/publication/file_operations.hpp"
#include "memory/engine/models/index_summary.hpp"
#include "memory/source/models.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine {

// Builds the index into a temporary file in the database's directory (made
// with its ancestors when missing), flushes it to disk and renames it over the
// database path in one step, then flushes the directory as far as it can. With
// `rollback_invalid` a tree with any diagnostic is built, rolled back and not
// published. On every failure the file at the database path stays as it was.
// Work asked to stop (support/interruption) fails with an SQLite "interrupted"
// error at its next look, publishes nothing and removes its temporary files.
support::Result<PublicationResult, MemoryIndexError> publish_discovery(source::DiscoveryResult discovery,
                                                                       const std::filesystem::path& database_path,
                                                                       bool rollback_invalid);

// The same over given file operations (tests make them fail).
support::Result<PublicationResult, MemoryIndexError> publish_discovery(source::DiscoveryResult discovery,
                                                                       const std::filesystem::path& database_path,
                                                                       bool rollback_invalid,
                                                                       const publication::FileOperations& files);

}  // namespace vorlen::memory::engine
