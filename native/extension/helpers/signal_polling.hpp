// Pending signals handled while memory work runs without the interpreter lock.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "bindings/guards.hpp"
#include "bindings/python.hpp"
#include "bindings/ref.hpp"
#include "support/interruption.hpp"

namespace vorlen::native::extension {

// The interpreter's side of the engine's stop check for one call. Made and
// destroyed with the lock held, on the calling thread.
class SignalPolling {
 public:
  SignalPolling();
  SignalPolling(const SignalPolling&) = delete;
  SignalPolling& operator=(const SignalPolling&) = delete;

  // Only the main thread runs signal handlers; elsewhere there is nothing to poll.
  bool on_main_thread() const { return main_thread_; }

  // A support::interruption::Poll: takes the lock back for a moment, runs the
  // pending signal handlers and keeps the exception one of them raised; that
  // exception asks the work to stop.
  static bool poll(void* self);

  // With the lock held after the work: sets the kept exception again and
  // gives true, or gives false when no handler raised.
  bool restore_raised();

 private:
  PyThreadState* thread_;
  bool main_thread_;
  bindings::Ref raised_;
};

// Runs `work` (engine work that never touches Python) with the interpreter
// lock released, as bindings::without_gil does. Called on the main thread,
// the engine's stop checks meanwhile run the pending signal handlers (at most
// every support::interruption::kPollInterval); when a handler raises, the
// work stops at its next check, and this returns nothing with that exception
// set, whatever the work returned. Otherwise it returns the work's result.
template <typename Work>
std::optional<std::invoke_result_t<Work&>> without_gil_polling_signals(Work&& work) {
  SignalPolling polling;
  std::optional<std::invoke_result_t<Work&>> result;
  {
    bindings::GilRelease release;
    if (polling.on_main_thread()) {
      support::interruption::Scope scope(&SignalPolling::poll, &polling);
      result.emplace(work());
    } else {
      result.emplace(work());
    }
  }
  if (polling.restore_raised()) return std::nullopt;
  return result;
}

}  // namespace vorlen::native::extension
