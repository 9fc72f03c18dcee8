// Starting the write-back of the database file while the build still writes it.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace vorlen::memory::engine::publication {

// The flush before publication waits for every page the build wrote; pages
// handed to the device earlier, while the build goes on, are no longer waited
// for then. Handing them over takes time of its own, so a thread of this
// object's does it. Best effort: where the file cannot be opened or the system
// has no such request, nothing happens, and the flush alone makes the file
// durable.
class EarlyWriteback {
 public:
  explicit EarlyWriteback(const std::filesystem::path& path);
  // Waits for a hand-over under way.
  ~EarlyWriteback();
  EarlyWriteback(const EarlyWriteback&) = delete;
  EarlyWriteback& operator=(const EarlyWriteback&) = delete;

  // Asks for the pages written so far to be handed to the device, without
  // waiting for it; requests made while one is under way make one more.
  void start();

 private:
  void run();

  int fd_ = -1;
  std::mutex mutex_;
  std::condition_variable requested_;
  bool pending_ = false;   // guarded by mutex_
  bool stopping_ = false;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace vorlen::memory::engine::publication
