// The Python files of repository directories, alone or with their subtrees.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "facts/snapshot/models.hpp"

namespace vorlen::facts::snapshot {

// The relative paths of the Python-named entries, in directory_paths order
// when recursive; none when one of them is not UTF-8 or the path is outside.
std::optional<RepositoryPythonGlobAnswer> observe_query(const std::string& root,
                                                        const RepositoryPythonGlobQuery& query);

// One slot per query in input order.
std::vector<std::optional<RepositoryPythonGlobAnswer>> observe_repository_python_globs(
    const std::string& root, std::span<const RepositoryPythonGlobQuery> queries);

}  // namespace vorlen::facts::snapshot
