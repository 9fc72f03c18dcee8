// The one document kept for each identity when several share it, and what goes with the others.
#include "memory/engine/helpers/publication/duplicate_identities.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorlen::memory::engine::duplicates {

void keep_one_document_per_identity(source::DiscoveryResult& discovery) {
  auto& documents = discovery.documents;
  std::unordered_map<std::string_view, std::size_t> kept;  // identity -> index of the document kept
  kept.reserve(documents.size());
  bool any_duplicate = false;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const auto [at, inserted] = kept.emplace(documents[i].identity, i);
    if (inserted) continue;
    any_duplicate = true;
    // Paths ascend, so an earlier holder wins unless it is archived and this one is not.
    if (documents[at->second].archived && !documents[i].archived) at->second = i;
  }
  if (!any_duplicate) return;

  std::vector<bool> keep(documents.size(), false);
  for (const auto& [identity, index] : kept) keep[index] = true;

  // The folders of the bundles whose SKILL.md is dropped, each with its trailing "/".
  std::vector<std::string> dropped_bundles;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    if (keep[i] || documents[i].artifact_kind != source::ArtifactKind::Skill) continue;
    const std::string& path = documents[i].repository_relative_path;
    const std::size_t slash = path.rfind('/');
    dropped_bundles.push_back(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
  }

  std::vector<source::DiscoveredDocument> remaining;
  remaining.reserve(kept.size());
  for (std::size_t i = 0; i < documents.size(); ++i) {
    if (keep[i]) remaining.push_back(std::move(documents[i]));
  }
  documents = std::move(remaining);

  if (dropped_bundles.empty()) return;
  std::erase_if(discovery.skill_files, [&](const source::DiscoveredSkillFile& file) {
    return std::any_of(dropped_bundles.begin(), dropped_bundles.end(), [&](const std::string& bundle) {
      return !bundle.empty() && file.repository_relative_path.starts_with(bundle);
    });
  });
}

}  // namespace vorlen::memory::engine::duplicates
