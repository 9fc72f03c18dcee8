// A cell filled at most once, shared between threads.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace vorlen::support {

// The first caller of get() computes the content; concurrent callers wait for
// it and then read it. When the computation throws, the cell stays empty and
// a later get() computes again. A filled cell never changes.
template <typename T>
class OnceCell {
 public:
  OnceCell() = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;

  template <typename Make>
  const T& get(Make&& make) {
    if (filled_.load(std::memory_order_acquire)) return *value_;
    std::lock_guard<std::mutex> guard(lock_);
    if (!filled_.load(std::memory_order_relaxed)) {
      value_.emplace(std::forward<Make>(make)());
      filled_.store(true, std::memory_order_release);
    }
    return *value_;
  }

  bool filled() const { return filled_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> filled_{false};
  std::mutex lock_;
  std::optional<T> value_;
};

}  // namespace vorlen::support
