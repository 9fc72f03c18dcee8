// The file operations and the clock of archival, behind one interface so that tests can change them.
#include "memory/engine/helpers/archival/archive_operations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "support/files.hpp"

#if defined(__linux__) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace vorlen::memory::engine::archive {
namespace {

using support::files::retrying;

// An open directory, closed when it goes.
using Directory = support::files::FileDescriptor;

// A name that stays inside the directory it is looked up in.
bool is_plain(const std::string& name) { return !name.empty() && name != "." && name != ".." && name != "/"; }

// The entry `name` of `parent` opened as a directory, never through a link.
int open_entry(const Directory& parent, const std::string& name, Directory& out) {
#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
  static std::atomic<bool> has_openat2{true};
  if (has_openat2.load(std::memory_order_relaxed)) {
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const int fd = retrying(
        [&] { return static_cast<int>(::syscall(SYS_openat2, parent.get(), name.c_str(), &how, sizeof how)); });
    if (fd >= 0) {
      out = Directory(fd);
      return 0;
    }
    // Without the call (old kernels, or filtered out) the plain open below
    // gives the same answers.
    if (errno == ENOSYS) has_openat2.store(false, std::memory_order_relaxed);
    if (errno != ENOSYS && errno != EPERM) return errno;
  }
#endif
  const int fd =
      retrying([&] { return ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd >= 0) {
    out = Directory(fd);
    return 0;
  }
  const int failure = errno;
  // With O_DIRECTORY some systems refuse a link as a non-directory.
  struct stat info {};
  if (failure == ENOTDIR && ::fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(info.st_mode)) {
    return ELOOP;
  }
  return failure;
}

// The directory `relative` below `root`; with `create`, each missing
// component is made on the way.
int open_below(const std::filesystem::path& root, const std::filesystem::path& relative, bool create, Directory& out) {
  const int root_fd = retrying([&] { return ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (root_fd < 0) return errno;
  Directory at(root_fd);
  for (const std::filesystem::path& component : relative) {
    const std::string& name = component.native();
    if (name.empty() || name == ".") continue;
    if (!is_plain(name)) return EINVAL;
    Directory next;
    int failure = open_entry(at, name, next);
    if (failure == ENOENT && create) {
      // One made by someone else meanwhile does as well, if it is a directory.
      if (::mkdirat(at.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
      failure = open_entry(at, name, next);
    }
    if (failure != 0) return failure;
    at = std::move(next);
  }
  out = std::move(at);
  return 0;
}

int exclusive_rename(const Directory& from_parent, const char* from, const Directory& to_parent, const char* to) {
#if defined(__APPLE__)
  return ::renameatx_np(from_parent.get(), from, to_parent.get(), to, RENAME_EXCL) == 0 ? 0 : errno;
#else
  return ::renameat2(from_parent.get(), from, to_parent.get(), to, RENAME_NOREPLACE) == 0 ? 0 : errno;
#endif
}

}  // namespace

int ArchiveOperations::create_directories(const std::filesystem::path& root,
                                          const std::filesystem::path& directory) const {
  Directory made;
  return open_below(root, directory, true, made);
}

int ArchiveOperations::rename_no_replace(const std::filesystem::path& root, const std::filesystem::path& from,
                                         const std::filesystem::path& to) const {
  const std::string from_name = from.filename().native();
  const std::string to_name = to.filename().native();
  if (!is_plain(from_name) || !is_plain(to_name)) return EINVAL;
  Directory from_parent;
  if (const int failure = open_below(root, from.parent_path(), false, from_parent); failure != 0) return failure;
  Directory to_parent;
  if (const int failure = open_below(root, to.parent_path(), false, to_parent); failure != 0) return failure;
  const int failure = exclusive_rename(from_parent, from_name.c_str(), to_parent, to_name.c_str());
  if (failure != EINVAL && failure != ENOSYS) return failure;
  struct stat info {};
  if (::fstatat(to_parent.get(), to_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(from_parent.get(), from_name.c_str(), to_parent.get(), to_name.c_str()) == 0 ? 0 : errno;
}

bool ArchiveOperations::exists(const std::filesystem::path& path) const {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

source::FileTime ArchiveOperations::now() const {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return source::FileTime{static_cast<std::int64_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_nsec)};
}

const ArchiveOperations& system_archive_operations() {
  static const ArchiveOperations operations;
  return operations;
}

}  // namespace vorlen::memory::engine::archive
