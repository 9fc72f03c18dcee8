// The file operations of publication, behind one interface so that tests can make any of them fail.
#include "memory/engine/helpers/publication/file_operations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace vorlen::memory::engine::publication {
namespace {

using support::files::retrying;

// On macOS F_FULLFSYNC is tried first and fsync is the fallback when it fails; the result is 0 or
// the errno of fsync.
int flush_descriptor(int fd) {
#if defined(__APPLE__)
  // fsync leaves the data in the drive's cache on macOS; F_FULLFSYNC does not.
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return retrying([&] { return ::fsync(fd); }) == 0 ? 0 : errno;
}

// The descriptor is closed whether or not the flush worked, and only the flush's result is
// returned.
int flush_opened(const std::filesystem::path& path, int flags) {
  const int fd = retrying([&] { return ::open(path.c_str(), flags | O_CLOEXEC); });
  if (fd < 0) return errno;
  const int failure = flush_descriptor(fd);
  ::close(fd);
  return failure;
}

}  // namespace

int FileOperations::make_directory(const std::filesystem::path& path) const {
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

// stat follows links, so a link to a directory counts as a directory.
bool FileOperations::is_directory(const std::filesystem::path& path) const {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int FileOperations::remove_file(const std::filesystem::path& path) const {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int FileOperations::current_directory(std::filesystem::path& out) const {
  std::error_code error;
  out = std::filesystem::current_path(error);
  return error ? error.value() : 0;
}

int FileOperations::flush_file(const std::filesystem::path& path) const { return flush_opened(path, O_RDONLY); }

int FileOperations::rename(const std::filesystem::path& from, const std::filesystem::path& to) const {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileOperations::flush_directory(const std::filesystem::path& path) const {
  return flush_opened(path, O_RDONLY | O_DIRECTORY);
}

const FileOperations& system_file_operations() {
  static const FileOperations operations;
  return operations;
}

bool names_no_file(int error) { return error == ENOENT || error == ENAMETOOLONG; }

// With only /a present, /a/b/c fails with ENOENT and is queued, /a/b likewise, /a is found, and
// /a/b then /a/b/c are made in that order.
int create_directories(const FileOperations& files, const std::filesystem::path& directory) {
  // Walk up to the first ancestor that exists (or can be made), then make the
  // rest on the way back down; no recursion.
  std::vector<std::filesystem::path> missing;
  std::filesystem::path at = directory;
  while (true) {
    if (files.is_directory(at)) break;
    const int failure = files.make_directory(at);
    if (failure == 0) break;
    if (failure == EEXIST && files.is_directory(at)) break;  // made by someone else meanwhile
    if (failure != ENOENT) return failure;
    std::filesystem::path parent = at.parent_path();
    // A relative path whose ancestors are all missing reaches an empty parent, and the root is its
    // own parent; either stops the walk with ENOENT.
    if (parent.empty() || parent == at) return failure;
    missing.push_back(at);
    at = std::move(parent);
  }
  for (auto next = missing.rbegin(); next != missing.rend(); ++next) {
    const int failure = files.make_directory(*next);
    // An EEXIST here is accepted only when the entry is a directory, as another process may have
    // made it between the walk and this call.
    if (failure != 0 && !(failure == EEXIST && files.is_directory(*next))) return failure;
  }
  return 0;
}

// The text is appended rather than joined with operator/, so "." and ".." stay unresolved: working
// directory /w and db/x give /w/db/x.
int absolute_path(const FileOperations& files, const std::filesystem::path& path, std::filesystem::path& out) {
  if (path.is_absolute()) {
    out = path;
    return 0;
  }
  std::filesystem::path working;
  if (const int failure = files.current_directory(working); failure != 0) return failure;
  std::string text = working.native();
  // The check keeps a working directory of "/" from producing "//db".
  if (text.empty() || text.back() != '/') text += '/';
  text += path.native();
  out = std::filesystem::path(std::move(text));
  return 0;
}

}  // namespace vorlen::memory::engine::publication
