// Loading one batch of documents on the work pool while the caller takes each document as soon as it is ready.
#include "memory/corpus/main/load_in_order.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "support/work_pool.hpp"

namespace vorlen::memory::corpus {
namespace {

// How often a caller waiting for a document looks whether its work was asked to stop.
constexpr std::chrono::milliseconds kStopCheckInterval{20};

}  // namespace

LoadInOrder::LoadInOrder(source::DiscoveryResult discovery) : discovery_(std::move(discovery)) {
  sort_for_loading(discovery_);
  loaded_.resize(discovery_.documents.size());
  states_.assign(discovery_.documents.size(), State::Pending);
  // The tasks see the caller's scope, as those of load() do.
  support::interruption::Scope* const scope = support::interruption::current();
  // With a pool of one the caller alone loads, as it waits for each document.
  if (!loaded_.empty() && support::pool_concurrency() > 1) {
    try {
      loader_ = std::thread([this, scope] { run(scope); });
    } catch (const std::system_error&) {
      // Without a thread of its own the caller loads every document itself.
    }
  }
}

LoadInOrder::~LoadInOrder() { join(); }

void LoadInOrder::join() {
  if (loader_.joinable()) loader_.join();
}

void LoadInOrder::settle(std::size_t i, State state) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    states_[i] = state;
  }
  settled_.notify_all();
}

void LoadInOrder::run(support::interruption::Scope* scope) {
  try {
    run_tasks(scope);
  } catch (...) {
    // Nothing may leave the thread; what the pool itself threw ends the
    // waiting for whatever is still pending.
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      for (State& state : states_) {
        if (state == State::Pending) state = State::Missing;
      }
    }
    settled_.notify_all();
  }
}

void LoadInOrder::run_tasks(support::interruption::Scope* scope) {
  // Every task takes the next document in order, so that documents finish
  // roughly in order; the caller, which loads documents too while the one it
  // waits for is not ready, takes the place of one task.
  const std::size_t tasks = std::min(loaded_.size(), support::pool_concurrency() - 1);
  support::parallel_for(tasks, [&](std::size_t) { load_untaken(scope); });
}

void LoadInOrder::load_untaken(support::interruption::Scope* scope) {
  for (std::size_t i = next_.fetch_add(1); i < loaded_.size(); i = next_.fetch_add(1)) load_one(i, scope);
}

void LoadInOrder::load_one(std::size_t i, support::interruption::Scope* scope) {
  if (support::interruption::stop_requested(scope)) {
    settle(i, State::Missing);
    return;
  }
  // Each slot is written by exactly one task; every task keeps what it throws.
  try {
    loaded_[i] = load_document(std::move(discovery_.documents[i]));
  } catch (...) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
    settle(i, State::Missing);
    return;
  }
  settle(i, State::Loaded);
}

const LoadedDocument* LoadInOrder::wait_for(std::size_t i) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (states_[i] == State::Pending) {
    // Rather than wait, the caller loads the next document nobody has taken;
    // alone, it loads them all before it writes, parsing and writing each in
    // one stretch rather than in turns.
    const std::size_t next = next_.fetch_add(1);
    if (next < loaded_.size()) {
      lock.unlock();
      load_one(next, support::interruption::current());
      if (!loader_.joinable()) load_untaken(support::interruption::current());
      lock.lock();
      continue;
    }
    // Everything is taken: wait for the others, looking now and then whether
    // the work was asked to stop.
    if (settled_.wait_for(lock, kStopCheckInterval, [&] { return states_[i] != State::Pending; })) break;
    lock.unlock();
    const bool stop = support::interruption::stop_requested();
    lock.lock();
    if (stop) return nullptr;
  }
  return states_[i] == State::Loaded ? &loaded_[i] : nullptr;
}

MemoryCorpus LoadInOrder::finish() {
  // What nobody has taken yet the caller loads now.
  load_untaken(support::interruption::current());
  join();
  if (failure_) std::rethrow_exception(failure_);
  return assemble_corpus(std::move(loaded_), std::move(discovery_));
}

}  // namespace vorlen::memory::corpus
