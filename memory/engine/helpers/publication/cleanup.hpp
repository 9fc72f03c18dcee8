// Removing the temporary files of a failed publication.
#pragma once

#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/publication/file_operations.hpp"
#include "memory/engine/helpers/publication/temporary_names.hpp"

namespace vorlen::memory::engine::publication {

// Removes the temporary database, journal, write-ahead log and shared memory,
// in that order, a missing file (or a name too long to be a file) counting as
// removed. Each other failure wraps
// the error so far in a Cleanup error, so the earliest failure is innermost.
MemoryIndexError cleanup_files(MemoryIndexError error, const TemporaryFiles& files, const FileOperations& operations);

}  // namespace vorlen::memory::engine::publication
