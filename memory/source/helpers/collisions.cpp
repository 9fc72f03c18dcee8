// The three collision passes over discovered documents and skill files.
#include "memory/source/helpers/collisions.hpp"

#include <algorithm>

#include "memory/source/helpers/file_access.hpp"
#include "memory/source/helpers/paths.hpp"
#include "memory/source/helpers/unicode.hpp"
#include "memory/source/messages.hpp"

namespace vorlen::memory::source {

void append_duplicate_groups(std::string_view repository_root, const CollisionGroups& groups, std::uint8_t kind,
                             std::string_view message, std::vector<DiscoveryDiagnostic>& diagnostics) {
  for (const auto& [key, members] : groups) {
    if (members.size() < 2) continue;
    for (const std::string& member : members) {
      diagnostics.push_back(diagnostic(repository_root, join_path(repository_root, member), kind, message));
    }
  }
}

void append_collision_diagnostics(std::string_view repository_root, DiscoveryResult& result) {
  CollisionGroups identities;
  CollisionGroups basenames;
  for (const DiscoveredDocument& document : result.documents) {
    identities[document.identity].push_back(document.repository_relative_path);
    // Every skill document is named SKILL.md, so skills take no part here.
    if (document.artifact_kind != ArtifactKind::Skill) {
      basenames[document.basename].push_back(document.repository_relative_path);
    }
  }
  append_duplicate_groups(repository_root, identities, discovery_kind::kDuplicateIdentity,
                          messages::kDuplicateIdentity, result.diagnostics);
  append_duplicate_groups(repository_root, basenames, discovery_kind::kDuplicateBasename,
                          messages::kDuplicateBasename, result.diagnostics);

  // Lower case rather than case folding, over the whole path so that the
  // final-sigma rule sees each letter's neighbours.
  CollisionGroups cases;
  for (const DiscoveredDocument& document : result.documents) {
    cases[lowercase_full(document.repository_relative_path)].push_back(document.repository_relative_path);
  }
  for (const DiscoveredSkillFile& file : result.skill_files) {
    cases[lowercase_full(file.repository_relative_path)].push_back(file.repository_relative_path);
  }
  for (const auto& [key, members] : cases) {
    const bool distinct = std::any_of(members.begin(), members.end(),
                                      [&](const std::string& member) { return member != members.front(); });
    if (!distinct) continue;
    for (const std::string& member : members) {
      result.diagnostics.push_back(diagnostic(repository_root, join_path(repository_root, member),
                                              discovery_kind::kCaseCollision, messages::kCaseCollision));
    }
  }
}

}  // namespace vorlen::memory::source
