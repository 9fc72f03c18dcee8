// Discovery in its fixed order: walk, Git classes, collisions, then the final sort.
#include "memory/source/main/collect_memory_sources.hpp"

#include <tuple>

#include "memory/source/helpers/collisions.hpp"
#include "memory/source/helpers/walk.hpp"
#include "memory/tracking/main/classify_paths.hpp"
#include "support/interruption.hpp"
#include "support/sorting.hpp"

namespace vorlen::memory::source {

DiscoveryResult collect_memory_sources(const std::filesystem::path& repository_root) {
  return collect_memory_sources(repository_root, system_file_system());
}

DiscoveryResult collect_memory_sources(const std::filesystem::path& repository_root, const FileSystem& fs) {
  const DiscoveryContext context{repository_root.native(), fs};
  DiscoveryResult result = walk_repository(context);
  // Work asked to stop gives up here with what it has; its caller drops it.
  if (support::interruption::stop_requested()) return result;

  // One Git pass over every discovered file; what it cannot classify stays
  // GitTracking::Unavailable.
  std::vector<std::string_view> paths;
  paths.reserve(result.documents.size() + result.skill_files.size());
  for (const auto& document : result.documents) paths.push_back(document.repository_relative_path);
  for (const auto& file : result.skill_files) paths.push_back(file.repository_relative_path);
  const std::vector<GitTracking> classes = tracking::classify_paths(repository_root, paths);
  for (std::size_t i = 0; i < result.documents.size(); ++i) result.documents[i].git_tracking = classes[i];
  for (std::size_t i = 0; i < result.skill_files.size(); ++i) {
    result.skill_files[i].git_tracking = classes[result.documents.size() + i];
  }

  append_collision_diagnostics(context.root, result);

  // The walk mostly finds the records in order already.
  using support::stable_sort_unless_sorted;
  stable_sort_unless_sorted(result.documents, [](const DiscoveredDocument& a, const DiscoveredDocument& b) {
    return a.repository_relative_path < b.repository_relative_path;
  });
  stable_sort_unless_sorted(result.skill_files, [](const DiscoveredSkillFile& a, const DiscoveredSkillFile& b) {
    return a.repository_relative_path < b.repository_relative_path;
  });
  stable_sort_unless_sorted(result.diagnostics, [](const DiscoveryDiagnostic& a, const DiscoveryDiagnostic& b) {
    return std::tie(a.path, a.kind, a.message) < std::tie(b.path, b.kind, b.message);
  });
  return result;
}

}  // namespace vorlen::memory::source
