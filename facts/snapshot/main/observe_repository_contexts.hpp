// File digests, directory contents and package anchors of repository paths.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "facts/snapshot/models.hpp"

namespace vorlen::facts::snapshot {

// source: the file's digest, none when it is not a readable regular file.
// directory_entries: every entry's relative path in listing order; none when
// the directory cannot be read whole or an entry's name is not UTF-8.
// python_anchor: the anchor's relative path, or no entry when there is none.
std::optional<RepositoryContextAnswer> observe_query(const std::string& root,
                                                     const RepositoryContextQuery& query);

// One slot per query in input order; an empty query (an unknown kind) stays empty.
std::vector<std::optional<RepositoryContextAnswer>> observe_repository_contexts(
    const std::string& root, std::span<const std::optional<RepositoryContextQuery>> queries);

}  // namespace vorlen::facts::snapshot
