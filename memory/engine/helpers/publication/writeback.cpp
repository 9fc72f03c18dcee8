// Starting the write-back of the database file while the build still writes it.
#include "memory/engine/helpers/publication/writeback.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace vorlen::memory::engine::publication {

EarlyWriteback::EarlyWriteback(const std::filesystem::path& path) {
#if defined(__linux__)
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) return;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread, no early write-back: the flush still does all of it.
  }
#else
  (void)path;
#endif
}

EarlyWriteback::~EarlyWriteback() {
  if (thread_.joinable()) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    requested_.notify_one();
    thread_.join();
  }
  if (fd_ >= 0) ::close(fd_);
}

void EarlyWriteback::start() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    pending_ = true;
  }
  requested_.notify_one();
}

void EarlyWriteback::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    requested_.wait(lock, [this] { return pending_ || stopping_; });
    if (stopping_) return;
    pending_ = false;
    lock.unlock();
#if defined(__linux__)
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    lock.lock();
  }
}

}  // namespace vorlen::memory::engine::publication
