// Checks that identities and file names are unique across the memory tree and no two paths differ only by case.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "memory/source/models.hpp"

namespace vorlen::memory::source {

// Key text to the repository-relative paths that share it, in walk order.
using CollisionGroups = std::map<std::string, std::vector<std::string>>;

// Appends kinds 13 (identity), 14 (basename) and 15 (case) for every member
// of every colliding group; keeps every record.
void append_collision_diagnostics(std::string_view repository_root, DiscoveryResult& result);

// One diagnostic per member of every group of two or more, groups in key order.
void append_duplicate_groups(std::string_view repository_root, const CollisionGroups& groups, std::uint8_t kind,
                             std::string_view message, std::vector<DiscoveryDiagnostic>& diagnostics);

}  // namespace vorlen::memory::source
