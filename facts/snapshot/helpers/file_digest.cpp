// Streaming SHA-256 of a file opened without blocking and checked on its descriptor.
#include "facts/snapshot/helpers/file_digest.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "facts/snapshot/helpers/path_components.hpp"
#include "support/sha256.hpp"

namespace vorlen::facts::snapshot {
namespace {

// Large files are digested piece by piece so memory stays bounded whatever
// their size, with several files in flight at once.
constexpr std::size_t kChunkBytes = 1u << 20;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> digest_file(const std::string& path) {
  if (has_nul(path)) return std::nullopt;
  // O_NONBLOCK keeps a FIFO from blocking the open; fstat on the descriptor
  // then refuses everything but a regular file, with no window for a swap.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  // One more byte than the size, so a small file is read in one call and its
  // end seen by the next.
  const auto expected = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
  const std::size_t capacity = std::min(expected + 1, kChunkBytes);
  const auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
  support::Sha256 hasher;
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.get(), capacity);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    hasher.update(buffer.get(), static_cast<std::size_t>(got));
  }
  return hasher.finish_hex();
}

}  // namespace vorlen::facts::snapshot
