// The file operations and the clock of archival, behind one interface so that tests can change them.
#pragma once

#include <filesystem>

#include "memory/source/models.hpp"

namespace vorlen::memory::engine::archive {

// Each file operation returns 0 or the errno of its failure. Paths below the
// repository root are relative to it and are reached from a descriptor of the
// root one component at a time, never through a symbolic link: a link on the
// way is refused with ELOOP, any other non-directory with ENOTDIR. The root
// itself is opened as given, links followed.
class ArchiveOperations {
 public:
  virtual ~ArchiveOperations() = default;

  // The directory and its missing ancestors, permission bits 0777 before the
  // umask; an existing directory is accepted.
  virtual int create_directories(const std::filesystem::path& root, const std::filesystem::path& directory) const;
  // Renames a file or directory, refusing to replace anything at `to`
  // (EEXIST). Where the file system has no such rename, checks once more
  // that `to` is absent and renames. Both parents must exist.
  virtual int rename_no_replace(const std::filesystem::path& root, const std::filesystem::path& from,
                                const std::filesystem::path& to) const;
  // Whether the path's metadata can be read, links followed.
  virtual bool exists(const std::filesystem::path& path) const;
  // The wall clock.
  virtual source::FileTime now() const;
};

const ArchiveOperations& system_archive_operations();

}  // namespace vorlen::memory::engine::archive
