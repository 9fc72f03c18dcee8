// The process-wide data-parallel work pool.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

namespace vorlen::support {

// Runs body(i) for every i in [0, n) on the process-wide work-stealing pool and
// returns when all have finished. Every task runs even when another throws; the
// first exception caught is rethrown on the calling thread afterwards. In a
// forked child (the pool's threads do not exist there) the loop runs
// sequentially on the calling thread. body must not touch the Python API.
void parallel_for(std::size_t n, const std::function<void(std::size_t)>& body);

// The number of workers the pool runs with (it follows the affinity mask).
std::size_t pool_concurrency();

// One piece of work handed to the pool's workers while the calling thread goes
// on with something else; wait() joins the pool until it is done and rethrows
// its exception, if any. The work may itself use parallel_for. When the pool
// has no worker to spare (one CPU) or in a forked child, the work runs inside
// wait() on the calling thread instead. The destructor waits too, dropping any
// exception, so the work never outlives what it refers to.
class BackgroundTask {
 public:
  explicit BackgroundTask(std::function<void()> body);
  ~BackgroundTask();
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  void wait();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorlen::support
