// The three collision passes over discovered documents and skill files.
#include "memory/source/helpers/collisions.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "memory/source/helpers/file_access.hpp"
#include "memory/source/helpers/paths.hpp"
#include "memory/source/helpers/unicode.hpp"
#include "memory/source/messages.hpp"

namespace vorlen::memory::source {

namespace {

// A key and the repository-relative path that has it; views into the records.
using Keyed = std::vector<std::pair<std::string_view, std::string_view>>;

// Each run of equal keys, in key order, its members in walk order: a stable
// sort of views instead of a map of copied texts.
template <typename Visit>
void for_each_group(Keyed& keyed, const Visit& visit) {
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t begin = 0; begin < keyed.size();) {
    std::size_t end = begin + 1;
    while (end < keyed.size() && keyed[end].first == keyed[begin].first) ++end;
    visit(std::span<const Keyed::value_type>(keyed).subspan(begin, end - begin));
    begin = end;
  }
}

void append_members(std::string_view repository_root, std::span<const Keyed::value_type> members, std::uint8_t kind,
                    std::string_view message, std::vector<DiscoveryDiagnostic>& diagnostics) {
  for (const auto& [key, member] : members) {
    diagnostics.push_back(diagnostic(repository_root, join_path(repository_root, member), kind, message));
  }
}

}  // namespace

void append_collision_diagnostics(std::string_view repository_root, DiscoveryResult& result) {
  std::vector<DiscoveryDiagnostic>& found = result.diagnostics;
  Keyed identities;
  Keyed basenames;
  identities.reserve(result.documents.size());
  basenames.reserve(result.documents.size());
  for (const DiscoveredDocument& document : result.documents) {
    identities.emplace_back(document.identity, document.repository_relative_path);
    // Every skill document is named SKILL.md, so skills take no part here.
    if (document.artifact_kind != ArtifactKind::Skill) {
      basenames.emplace_back(document.basename, document.repository_relative_path);
    }
  }
  for_each_group(identities, [&](auto members) {
    if (members.size() >= 2) {
      append_members(repository_root, members, discovery_kind::kDuplicateIdentity, messages::kDuplicateIdentity, found);
    }
  });
  for_each_group(basenames, [&](auto members) {
    if (members.size() >= 2) {
      append_members(repository_root, members, discovery_kind::kDuplicateBasename, messages::kDuplicateBasename, found);
    }
  });

  // Lower case rather than case folding, over the whole path so that the
  // final-sigma rule sees each letter's neighbours.
  std::vector<std::string> lowered;
  lowered.reserve(result.documents.size() + result.skill_files.size());
  for (const DiscoveredDocument& document : result.documents) {
    lowered.push_back(lowercase_full(document.repository_relative_path));
  }
  for (const DiscoveredSkillFile& file : result.skill_files) lowered.push_back(lowercase_full(file.repository_relative_path));
  Keyed cases;
  cases.reserve(lowered.size());
  std::size_t next = 0;
  for (const DiscoveredDocument& document : result.documents) cases.emplace_back(lowered[next++], document.repository_relative_path);
  for (const DiscoveredSkillFile& file : result.skill_files) cases.emplace_back(lowered[next++], file.repository_relative_path);
  for_each_group(cases, [&](auto members) {
    const bool distinct = std::any_of(members.begin(), members.end(),
                                      [&](const auto& member) { return member.second != members.front().second; });
    if (distinct) {
      append_members(repository_root, members, discovery_kind::kCaseCollision, messages::kCaseCollision, found);
    }
  });
}

}  // namespace vorlen::memory::source
