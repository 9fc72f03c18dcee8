// Stopping long work early, at safe points, when whoever started it asks.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace vorlen::support::interruption {

// Asked whether the work should stop; always called on the thread that made
// the scope, with the context given to it.
using Poll = bool (*)(void* context);

inline constexpr std::chrono::milliseconds kPollInterval{50};

// Makes `poll` the stop check of the work that the current thread runs while
// the scope lives. The work calls stop_requested() at its safe points; once a
// poll has said stop, every later check says stop without polling again, and
// the work winds up as on a failure, publishing nothing. Whatever it then
// returns is of no use: the caller looks at stopped() first. A scope made
// while another is current replaces it until the inner one ends.
class Scope {
 public:
  Scope(Poll poll, void* context, std::chrono::steady_clock::duration interval = kPollInterval);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  // On the scope's own thread: polls when at least the interval has passed
  // since the last poll (the first check polls at once). On any other thread
  // (a task the work handed out): whether a poll has said stop so far.
  bool stop_requested();

  // Whether a poll has said stop.
  bool stopped() const { return stopped_.load(std::memory_order_acquire); }

 private:
  Poll poll_;
  void* context_;
  std::chrono::steady_clock::duration interval_;
  std::chrono::steady_clock::time_point next_poll_{};
  std::thread::id owner_;
  std::atomic<bool> stopped_{false};
  Scope* outer_;
};

// The scope the current thread made, or null. Work that hands tasks to other
// threads passes this pointer to them, to check with stop_requested(scope).
Scope* current();

// Null-safe: false without a scope.
inline bool stop_requested(Scope* scope) { return scope != nullptr && scope->stop_requested(); }

// The check of the current thread's scope; false when there is none.
inline bool stop_requested() { return stop_requested(current()); }

}  // namespace vorlen::support::interruption
