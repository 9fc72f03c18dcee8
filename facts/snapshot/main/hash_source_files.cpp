// Parallel hashing of a batch of files, each result in its own slot.
#include "facts/snapshot/main/hash_source_files.hpp"

#include "facts/snapshot/helpers/file_digest.hpp"
#include "support/work_pool.hpp"

namespace vorlen::facts::snapshot {

std::vector<std::optional<std::string>> hash_source_files(std::span<const std::string> paths) {
  std::vector<std::optional<std::string>> digests(paths.size());
  support::parallel_for(paths.size(), [&](std::size_t i) { digests[i] = digest_file(paths[i]); });
  return digests;
}

}  // namespace vorlen::facts::snapshot
