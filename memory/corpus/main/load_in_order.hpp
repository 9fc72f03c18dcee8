// Loading one batch of documents on the work pool while the caller takes each document as soon as it is ready.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "memory/corpus/helpers/loading.hpp"
#include "memory/corpus/models.hpp"
#include "memory/source/models.hpp"
#include "support/interruption.hpp"

namespace vorlen::memory::corpus {

// The loading of load(), started at once on the work pool from a thread of its
// own, so that the caller can use the first documents while the rest are still
// parsed; the caller loads documents too whenever the one it asks for is not
// ready. The corpus it finishes with is the one load() gives for the same
// discovery.
class LoadInOrder {
 public:
  explicit LoadInOrder(source::DiscoveryResult discovery);
  // Waits for the loading to end.
  ~LoadInOrder();
  LoadInOrder(const LoadInOrder&) = delete;
  LoadInOrder& operator=(const LoadInOrder&) = delete;

  std::size_t size() const { return loaded_.size(); }

  // Document `i` of the sorted discovery with its diagnostics, once loaded;
  // null when it never will be: the work was asked to stop (polled here while
  // waiting, on the caller's thread) or its loading threw.
  const LoadedDocument* wait_for(std::size_t i);

  // Loads what nobody has taken, waits for every document, then gives the
  // corpus; rethrows what a document's loading threw.
  MemoryCorpus finish();

 private:
  enum class State : std::uint8_t { Pending, Loaded, Missing };

  void run(support::interruption::Scope* scope);
  void run_tasks(support::interruption::Scope* scope);
  void load_one(std::size_t i, support::interruption::Scope* scope);
  // Loads, one after another, every document no one has taken yet.
  void load_untaken(support::interruption::Scope* scope);
  void settle(std::size_t i, State state);
  void join();

  source::DiscoveryResult discovery_;
  std::vector<LoadedDocument> loaded_;
  std::vector<State> states_;  // guarded by mutex_
  std::mutex mutex_;
  std::condition_variable settled_;
  std::exception_ptr failure_;  // guarded by mutex_
  std::atomic<std::size_t> next_{0};
  std::thread loader_;
};

}  // namespace vorlen::memory::corpus
