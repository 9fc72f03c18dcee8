// Safe file access: descriptors that close themselves, and opening and reading regular files without hanging.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "support/result.hpp"

namespace vorlen::support::files {

// Calls `call` (a system call giving -1 and errno on failure) again for as
// long as a signal interrupts it.
template <typename F>
int retrying(F&& call) {
  int rc;
  do {
    rc = call();
  } while (rc == -1 && errno == EINTR);
  return rc;
}

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Why a regular file could not be opened or read: an errno value, or the open
// descriptor showed something else than a regular file (a FIFO, a device, a directory).
struct FileFailure {
  int error = 0;
  bool not_regular = false;
};

// Opens read-only and non-blocking, so that a FIFO in the file's place cannot
// hang the open, then checks the open descriptor itself with fstat, leaving no
// window for a swap. A final symbolic link is followed unless told otherwise.
// `info` receives the descriptor's metadata when given.
Result<FileDescriptor, FileFailure> open_regular_file(const char* path, bool follow_final_link = true,
                                                     struct stat* info = nullptr);

// The whole content of a regular file opened as above.
Result<std::string, FileFailure> read_regular_file(const char* path, bool follow_final_link = true);

}  // namespace vorlen::support::files
