// Removing the temporary files of a failed publication.
#include "memory/engine/helpers/publication/cleanup.hpp"

namespace vorlen::memory::engine::publication {

MemoryIndexError cleanup_files(MemoryIndexError error, const TemporaryFiles& files, const FileOperations& operations) {
  for (const std::filesystem::path* path :
       {&files.database, &files.journal, &files.write_ahead_log, &files.shared_memory}) {
    // All four removals are attempted whatever the earlier ones returned, so one failure does not
    // leave the remaining temporary files in place.
    const int failure = operations.remove_file(*path);
    if (failure != 0 && !names_no_file(failure)) error = cleanup_error(std::move(error), *path, OsError{failure});
  }
  return error;
}

}  // namespace vorlen::memory::engine::publication
