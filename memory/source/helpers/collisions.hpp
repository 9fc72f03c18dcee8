// Checks that identities and file names are unique across the memory tree and no two paths differ only by case.
#pragma once

#include <string_view>

#include "memory/source/models.hpp"

namespace vorlen::memory::source {

// Appends kinds 13 (identity), 14 (basename) and 15 (case) for every member
// of every colliding group, groups in key order and members in walk order;
// keeps every record.
void append_collision_diagnostics(std::string_view repository_root, DiscoveryResult& result);

}  // namespace vorlen::memory::source
