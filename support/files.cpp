// Opening and reading regular files without following swaps or blocking on FIFOs.
#include "support/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vorlen::support::files {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

// Closes the held descriptor before taking over the other's; the self check keeps a self-move from
// closing the descriptor it would then keep.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Result<FileDescriptor, FileFailure> open_regular_file(const char* path, bool follow_final_link, struct stat* info) {
  // O_NONBLOCK keeps the open from waiting for a FIFO writer, O_NOCTTY keeps a terminal from
  // becoming the controlling one, and O_CLOEXEC keeps the descriptor out of spawned programs.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (!follow_final_link) flags |= O_NOFOLLOW;
  FileDescriptor fd(::open(path, flags));
  if (fd.get() < 0) return err(FileFailure{errno, false});
  struct stat own {};
  struct stat& st = info != nullptr ? *info : own;
  if (::fstat(fd.get(), &st) != 0) return err(FileFailure{errno, false});
  // Error 0 with not_regular set; fd's destructor closes the descriptor on this return.
  if (!S_ISREG(st.st_mode)) return err(FileFailure{0, true});
  return fd;
}

Result<std::string, FileFailure> read_regular_file(const char* path, bool follow_final_link) {
  struct stat info {};
  auto opened = open_regular_file(path, follow_final_link, &info);
  if (!opened) return err(opened.error());
  const FileDescriptor fd = std::move(opened).value();
  std::string content;
  // The size is a hint only: the file may grow or shrink while it is read.
  content.resize(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096);
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) content.resize(content.size() * 2);
    const ssize_t n = ::read(fd.get(), content.data() + used, content.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(FileFailure{errno, false});
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  content.resize(used);
  return content;
}

}  // namespace vorlen::support::files
