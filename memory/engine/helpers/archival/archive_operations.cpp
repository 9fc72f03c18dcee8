// The file operations and the clock of archival, behind one interface so that tests can change them.
#include "memory/engine/helpers/archival/archive_operations.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace vorlen::memory::engine::archive {
namespace {

int exclusive_rename(const std::filesystem::path& from, const std::filesystem::path& to) {
#if defined(__APPLE__)
  return ::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0 ? 0 : errno;
#else
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
#endif
}

}  // namespace

int ArchiveOperations::rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) const {
  const int failure = exclusive_rename(from, to);
  if (failure != EINVAL && failure != ENOSYS) return failure;
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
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
