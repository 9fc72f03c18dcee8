// Parallel hashing of a batch of files, each result in its own slot.
#include "facts/snapshot/main/hash_source_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "facts/snapshot/helpers/file_digest.hpp"
#include "facts/snapshot/helpers/path_components.hpp"
#include "support/work_pool.hpp"

namespace vorlen::facts::snapshot {
namespace {

// Files at least this large are started first: one of them begun last would
// keep a single worker busy long after the others have run out of work.
constexpr std::uint64_t kLargeFileBytes = 8u << 20;

// The order of work: large files by decreasing size, then the rest as given.
std::vector<std::size_t> work_order(std::span<const std::string> paths) {
  std::vector<std::uint64_t> sizes(paths.size(), 0);
  support::parallel_for(paths.size(), [&](std::size_t i) {
    struct stat info {};
    if (!has_nul(paths[i]) && ::stat(paths[i].c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      sizes[i] = static_cast<std::uint64_t>(info.st_size);
    }
  });
  std::vector<std::size_t> order;
  order.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (sizes[i] >= kLargeFileBytes) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (sizes[i] < kLargeFileBytes) order.push_back(i);
  }
  return order;
}

}  // namespace

std::vector<std::optional<std::string>> hash_source_files(std::span<const std::string> paths) {
  std::vector<std::optional<std::string>> digests(paths.size());
  if (paths.empty()) return digests;
  const auto order = work_order(paths);
  // One task per worker, each taking the next file in order until none is
  // left, with one digester (hasher and read buffer) for all of its files.
  std::atomic<std::size_t> next{0};
  const std::size_t workers = std::min(paths.size(), support::pool_concurrency());
  support::parallel_for(workers, [&](std::size_t) {
    FileDigester digester;
    for (std::size_t k = next.fetch_add(1); k < order.size(); k = next.fetch_add(1)) {
      digests[order[k]] = digester.digest(paths[order[k]]);
    }
  });
  return digests;
}

}  // namespace vorlen::facts::snapshot
