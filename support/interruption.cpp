// Stopping long work early, at safe points, when whoever started it asks.
#include "support/interruption.hpp"

namespace vorlen::support::interruption {
namespace {

// Each thread's innermost live scope; scopes chain through outer_ like a stack, so they must end
// in reverse order of creation.
thread_local Scope* current_scope = nullptr;

}  // namespace

Scope::Scope(Poll poll, void* context, std::chrono::steady_clock::duration interval)
    : poll_(poll), context_(context), interval_(interval), owner_(std::this_thread::get_id()), outer_(current_scope) {
  current_scope = this;
}

Scope::~Scope() { current_scope = outer_; }

bool Scope::stop_requested() {
  if (stopped()) return true;
  // Other threads only read the flag, so poll_ and next_poll_ are used by the owning thread alone.
  if (std::this_thread::get_id() != owner_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_poll_) return false;
  next_poll_ = now + interval_;
  if (!poll_(context_)) return false;
  stopped_.store(true, std::memory_order_release);
  return true;
}

Scope* current() { return current_scope; }

}  // namespace vorlen::support::interruption
