// The POSIX implementation of discovery's file-system calls.
#include "memory/source/helpers/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace vorlen::memory::source {

namespace {

// Without DT_UNKNOWN this always gives nothing, and entry_type falls back to lstat. With it, an
// entry the file system left untyped also gives nothing.
std::optional<FileType> type_of_dirent(const struct dirent& entry) {
#ifdef DT_UNKNOWN
  switch (entry.d_type) {
    case DT_DIR: return FileType::Directory;
    case DT_REG: return FileType::Regular;
    case DT_LNK: return FileType::Symlink;
    case DT_UNKNOWN: return std::nullopt;
    // FIFOs, sockets and devices become Other.
    default: return FileType::Other;
  }
#else
  (void)entry;
  return std::nullopt;
#endif
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

class SystemFileSystem final : public FileSystem {
 public:
  int lstat(const std::string& path, struct stat& out) const override {
    return ::lstat(path.c_str(), &out) == 0 ? 0 : errno;
  }

  DirectoryListing list_directory(const std::string& path) const override {
    DirectoryListing listing;
    // Opening with O_NOFOLLOW closes the gap between the caller's metadata
    // check and the listing: a directory swapped for a link fails here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // O_DIRECTORY makes the open fail for anything that is not a directory, and O_NOFOLLOW makes
    // it fail for a final link.
    if (fd < 0) {
      listing.open_error = errno;
      return listing;
    }
    // Once fdopendir succeeds the stream owns fd, and closedir in DirCloser closes both.
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (dir == nullptr) {
      // On failure fd is still owned here and must be closed explicitly.
      listing.open_error = errno;
      ::close(fd);
      return listing;
    }
    for (;;) {
      // readdir returns null both at the end and on error. Clearing errno first lets a zero
      // afterwards mean the end.
      errno = 0;
      const struct dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) {
        // After a failed read POSIX leaves the stream position unspecified, so
        // the listing ends here.
        listing.read_error = errno;
        break;
      }
      const std::string_view name(entry->d_name);
      // The "." and ".." entries are never returned, so callers cannot walk back into the same or
      // parent directory.
      if (name == "." || name == "..") continue;
      listing.entries.push_back({std::string(name), type_of_dirent(*entry)});
    }
    return listing;
  }

  int open_source(const std::string& path, FileDescriptor& out) const override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    out = FileDescriptor(fd);
    return 0;
  }

  int fstat(int fd, struct stat& out) const override { return ::fstat(fd, &out) == 0 ? 0 : errno; }

  int read(int fd, void* buffer, std::size_t size, std::size_t& got) const override {
    for (;;) {
      // Retried only on EINTR. A short read is returned as it is, and source_metadata keeps
      // reading until got is 0.
      const ssize_t n = ::read(fd, buffer, size);
      if (n >= 0) {
        got = static_cast<std::size_t>(n);
        return 0;
      }
      if (errno != EINTR) return errno;
    }
  }
};

}  // namespace

const FileSystem& system_file_system() {
  // One instance, created on the first call and shared by every caller.
  static const SystemFileSystem instance;
  return instance;
}

// The system's message for the error followed by its number, for example "<message> (os error
// 13)".
std::string os_error_text(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

}  // namespace vorlen::memory::source
