// POSIX file-system access for the snapshot, with NUL-safe path handling.
#include "facts/snapshot/helpers/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "facts/snapshot/helpers/path_components.hpp"

namespace vorlen::facts::snapshot {
namespace {

// realpath with a null buffer returns memory from malloc, which must be handed back through free.
struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// closedir also closes the descriptor that fdopendir took over.
struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Only the types the walk needs are told apart. Regular files, FIFOs, sockets and devices all map
// to other, and DT_UNKNOWN is left for entry_type to settle with lstat.
EntryType from_d_type(unsigned char d_type) {
  switch (d_type) {
    case DT_DIR:
      return EntryType::directory;
    case DT_LNK:
      return EntryType::symlink;
    case DT_UNKNOWN:
      return EntryType::unknown;
    default:
      return EntryType::other;
  }
}

}  // namespace

std::optional<std::string> canonical_path(const std::string& path) {
  if (has_nul(path)) return std::nullopt;
  // realpath fails when any component is missing or unreadable, or when the links form a loop.
  std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::optional<mode_t> file_mode(const std::string& path, bool follow_links) {
  if (has_nul(path)) return std::nullopt;
  struct stat info {};
  // lstat describes a final link itself. stat describes what the link points to and fails on a
  // dangling link.
  const int rc = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (rc != 0) return std::nullopt;
  return info.st_mode;
}

std::optional<DirectoryListing> list_directory(const std::string& path, bool follow_final_link) {
  if (has_nul(path)) return std::nullopt;
  // O_NONBLOCK and O_DIRECTORY: a FIFO in the directory's place fails at once.
  int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;
  if (!follow_final_link) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return std::nullopt;
  // On success fdopendir owns fd and closedir releases it. On failure fd still belongs to this
  // code and must be closed here.
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return std::nullopt;
  }
  DirectoryListing listing;
  for (;;) {
    // readdir returns null both at the end and on error. Clearing errno first is the only way to
    // tell the two apart. On error the entries read so far are kept, with complete set to false.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) listing.complete = false;
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    listing.entries.push_back(DirectoryEntry{std::string(name), from_d_type(entry->d_type)});
  }
  return listing;
}

std::optional<EntryType> entry_type(const std::string& entry_path, EntryType listed) {
  // A type the listing already gave is used without a system call.
  if (listed != EntryType::unknown) return listed;
  const auto mode = file_mode(entry_path, false);
  if (!mode) return std::nullopt;
  if (S_ISDIR(*mode)) return EntryType::directory;
  if (S_ISLNK(*mode)) return EntryType::symlink;
  return EntryType::other;
}

}  // namespace vorlen::facts::snapshot
