// Classifying discovery's paths against the repository around the root.
#include "memory/tracking/main/classify_paths.hpp"

#include <algorithm>

#include "memory/tracking/helpers/work_tree.hpp"

namespace vorlen::memory::tracking {

std::vector<GitTracking> classify_paths(const std::filesystem::path& repository_root,
                                        std::span<const std::string_view> repository_relative_paths) {
  std::vector<GitTracking> classes(repository_relative_paths.size(), GitTracking::Unavailable);
  if (classes.empty()) return classes;
  auto work_tree = GitWorkTree::open(repository_root);
  if (!work_tree) return classes;
  for (std::size_t i = 0; i < classes.size(); ++i) classes[i] = work_tree->classify(repository_relative_paths[i]);
  // A blob lookup met a file it would hang on: the repository is unreadable
  // for the paths classified before it as well.
  if (work_tree->unreadable()) std::fill(classes.begin(), classes.end(), GitTracking::Unavailable);
  return classes;
}

}  // namespace vorlen::memory::tracking
