// Starting the write-back of the database file while the build still writes it.
#pragma once

#include <filesystem>

namespace vorlen::memory::engine::publication {

// The flush before publication waits for every page the build wrote; pages
// handed to the device earlier, while the build goes on, are no longer waited
// for then. Best effort: where the file cannot be opened or the system has no
// such request, nothing happens, and the flush alone makes the file durable.
class EarlyWriteback {
 public:
  explicit EarlyWriteback(const std::filesystem::path& path);
  ~EarlyWriteback();
  EarlyWriteback(const EarlyWriteback&) = delete;
  EarlyWriteback& operator=(const EarlyWriteback&) = delete;

  // Asks the system to start writing out the pages written so far, without
  // waiting for them.
  void start() const;

 private:
  int fd_ = -1;
};

}  // namespace vorlen::memory::engine::publication
