// Exclude files are opened non-blocking and read only when the open descriptor is a regular file.
#include "memory/tracking/helpers/pattern_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "memory/tracking/messages.hpp"

namespace vorlen::memory::tracking {
namespace {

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

std::string failure(const std::filesystem::path& path, int error) {
  std::string text(messages::kCannotReadExcludeFile);
  text += path.string();
  text += ": ";
  text += std::strerror(error);
  return text;
}

}  // namespace

support::Result<PatternFile, std::string> read_pattern_file(const std::filesystem::path& path, bool follow_links) {
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (!follow_links) flags |= O_NOFOLLOW;
  const Descriptor fd(::open(path.c_str(), flags));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return PatternFile{PatternFile::State::Absent, {}};
    if (error == ELOOP && !follow_links) return PatternFile{PatternFile::State::Unusable, {}};
    return support::err(failure(path, error));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return support::err(failure(path, errno));
  if (!S_ISREG(st.st_mode)) return PatternFile{PatternFile::State::Unusable, {}};
  PatternFile file{PatternFile::State::Read, {}};
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return support::err(failure(path, errno));
    }
    if (got == 0) break;
    file.text.append(chunk, static_cast<std::size_t>(got));
  }
  return file;
}

}  // namespace vorlen::memory::tracking
