// Whether paths below a repository root exist, and as what.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "facts/snapshot/models.hpp"

namespace vorlen::facts::snapshot {

// None for a path outside the root, through a dangling link, or with a name
// that is not UTF-8; a missing path below the root answers false.
std::optional<RepositoryStatAnswer> observe_query(const std::string& root,
                                                  const RepositoryStatQuery& query);

// One slot per query in input order; an empty query (an unknown kind) stays empty.
std::vector<std::optional<RepositoryStatAnswer>> observe_repository_stats(
    const std::string& root, std::span<const std::optional<RepositoryStatQuery>> queries);

}  // namespace vorlen::facts::snapshot
