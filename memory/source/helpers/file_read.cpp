// A non-blocking whole read of one regular file.
#include "memory/source/helpers/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "memory/source/helpers/file_system.hpp"
#include "memory/source/messages.hpp"

namespace vorlen::memory::source {

support::Result<std::string, std::string> read_regular_file(const std::string& path) {
  const int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) return support::err(os_error_text(errno));
  const FileDescriptor fd(raw);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return support::err(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return support::err(std::string(messages::kSourceNotRegular));

  std::string content;
  // The size is a hint only: the file may grow or shrink while it is read.
  content.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096);
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) content.resize(content.size() * 2);
    const ssize_t n = ::read(fd.get(), content.data() + used, content.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return support::err(os_error_text(errno));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  content.resize(used);
  return content;
}

}  // namespace vorlen::memory::source
