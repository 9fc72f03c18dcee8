// The process-wide data-parallel work pool.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>

namespace vorlen::support {

// Runs body(i) for every i in [0, n) on the process-wide work-stealing pool and
// returns when all have finished. Every task runs even when another throws; the
// first exception caught is rethrown on the calling thread afterwards. In a
// forked child (the pool's threads do not exist there) the loop runs
// sequentially on the calling thread. body must not touch the Python API.
void parallel_for(std::size_t n, const std::function<void(std::size_t)>& body);

// The number of workers the pool runs with (it follows the affinity mask).
std::size_t pool_concurrency();

}  // namespace vorlen::support
