// The file operations and the clock of archival, behind one interface so that tests can change them.
#pragma once

#include <filesystem>

#include "memory/engine/helpers/publication/file_operations.hpp"
#include "memory/source/models.hpp"

namespace vorlen::memory::engine::archive {

// Directory creation comes from the publication operations; each operation
// returns 0 or the errno of its failure.
class ArchiveOperations : public publication::FileOperations {
 public:
  // Renames a file or directory, refusing to replace anything at `to`
  // (EEXIST). Where the file system has no such rename, checks once more
  // that `to` is absent and renames.
  virtual int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) const;
  // Whether the path's metadata can be read, links followed.
  virtual bool exists(const std::filesystem::path& path) const;
  // The wall clock.
  virtual source::FileTime now() const;
};

const ArchiveOperations& system_archive_operations();

}  // namespace vorlen::memory::engine::archive
