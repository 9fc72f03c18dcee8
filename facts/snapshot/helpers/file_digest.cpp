// Streaming SHA-256 of a file opened without blocking and checked on its descriptor.
#include "facts/snapshot/helpers/file_digest.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "facts/snapshot/helpers/path_components.hpp"
#include "support/files.hpp"

namespace vorlen::facts::snapshot {
namespace {

// Large files are digested piece by piece so memory stays bounded whatever
// their size, with several files in flight at once.
constexpr std::size_t kChunkBytes = 1u << 20;

}  // namespace

FileDigester::FileDigester() : buffer_(std::make_unique_for_overwrite<char[]>(kChunkBytes)) {}

std::optional<std::string> FileDigester::digest(const std::string& path) {
  if (has_nul(path)) return std::nullopt;
  // O_NONBLOCK keeps a FIFO from blocking the open; fstat on the descriptor
  // then refuses everything but a regular file, with no window for a swap.
  struct stat info {};
  auto opened = support::files::open_regular_file(path.c_str(), true, &info);
  if (!opened) return std::nullopt;
  const support::files::FileDescriptor fd = std::move(opened).value();

  // One byte more than the size, so a small file's end is seen by the next read.
  const auto expected = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
  const std::size_t request = std::min(expected + 1, kChunkBytes);
  bool failed = false;
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer_.get(), request);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    hasher_.update(buffer_.get(), static_cast<std::size_t>(got));
  }
  // finish() also resets the hasher for the next file, after a failure too.
  std::string hex = hasher_.finish_hex();
  if (failed) return std::nullopt;
  return hex;
}

std::optional<std::string> digest_file(const std::string& path) {
  FileDigester digester;
  return digester.digest(path);
}

}  // namespace vorlen::facts::snapshot
