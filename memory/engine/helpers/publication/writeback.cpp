// Starting the write-back of the database file while the build still writes it.
#include "memory/engine/helpers/publication/writeback.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace vorlen::memory::engine::publication {

EarlyWriteback::EarlyWriteback(const std::filesystem::path& path) {
#if defined(__linux__)
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
#else
  (void)path;
#endif
}

EarlyWriteback::~EarlyWriteback() {
  if (fd_ >= 0) ::close(fd_);
}

void EarlyWriteback::start() const {
#if defined(__linux__)
  if (fd_ >= 0) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

}  // namespace vorlen::memory::engine::publication
