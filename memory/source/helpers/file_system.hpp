// The system calls behind discovery's file access, behind one interface so tests can make them fail.
#pragma once

#include "support/files.hpp"
#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "memory/source/types.hpp"

namespace vorlen::memory::source {

// An open file descriptor, closed when dropped.
using FileDescriptor = support::files::FileDescriptor;

struct RawDirectoryEntry {
  std::string name;
  std::optional<FileType> type;  // absent when the listing did not say
};

// A whole listing. `open_error` is set when the directory could not be opened;
// `read_error` when reading stopped early (the entries before it are kept).
struct DirectoryListing {
  int open_error = 0;
  int read_error = 0;
  std::vector<RawDirectoryEntry> entries;
};

// Every call returns 0 or an errno value.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Metadata of the path itself; a final symbolic link is not followed.
  virtual int lstat(const std::string& path, struct stat& out) const = 0;
  // Opens the directory without following a final symbolic link and reads every
  // entry but "." and "..".
  virtual DirectoryListing list_directory(const std::string& path) const = 0;
  // Opens a source for reading without following a final symbolic link and
  // without blocking (so a FIFO swapped in cannot hang the walk).
  virtual int open_source(const std::string& path, FileDescriptor& out) const = 0;
  virtual int fstat(int fd, struct stat& out) const = 0;
  // Reads up to `size` bytes; `got` == 0 at the end of the file.
  virtual int read(int fd, void* buffer, std::size_t size, std::size_t& got) const = 0;
};

// The real file system.
const FileSystem& system_file_system();

// "<strerror text> (os error <n>)".
std::string os_error_text(int error);

}  // namespace vorlen::memory::source
