// One oneTBB task arena for the whole process, made on first use.
#include "support/work_pool.hpp"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <memory>
#include <mutex>

namespace vorlen::support {
namespace {

// Deep syntax trees are walked iteratively, but extractors still keep sizeable
// frames; worker threads get a stack as large as a main thread's.
constexpr std::size_t kWorkerStackBytes = 16u * 1024u * 1024u;

struct Pool {
  std::unique_ptr<tbb::global_control> stack_size;
  std::unique_ptr<tbb::task_arena> arena;
  pid_t owner = 0;
};

Pool& pool() {
  // Never destroyed: worker threads may outlive static destruction order.
  static Pool* instance = [] {
    auto* p = new Pool;  // NOLINT: intentionally leaked process-wide singleton
    p->stack_size = std::make_unique<tbb::global_control>(
        tbb::global_control::thread_stack_size, kWorkerStackBytes);
    p->arena = std::make_unique<tbb::task_arena>();
    p->arena->initialize();
    p->owner = getpid();
    return p;
  }();
  return *instance;
}

void run_sequentially(std::size_t n, const std::function<void(std::size_t)>& body) {
  std::exception_ptr first;
  for (std::size_t i = 0; i < n; ++i) {
    try {
      body(i);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace

void parallel_for(std::size_t n, const std::function<void(std::size_t)>& body) {
  if (n == 0) return;
  Pool& p = pool();
  if (getpid() != p.owner || n == 1) {
    run_sequentially(n, body);
    return;
  }
  std::mutex error_lock;
  std::exception_ptr first;
  p.arena->execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, n, 1),
        [&](const tbb::blocked_range<std::size_t>& range) {
          for (std::size_t i = range.begin(); i != range.end(); ++i) {
            try {
              body(i);
            } catch (...) {
              std::lock_guard<std::mutex> guard(error_lock);
              if (!first) first = std::current_exception();
            }
          }
        },
        tbb::simple_partitioner());
  });
  if (first) std::rethrow_exception(first);
}

std::size_t pool_concurrency() {
  Pool& p = pool();
  return static_cast<std::size_t>(p.arena->max_concurrency());
}

}  // namespace vorlen::support
