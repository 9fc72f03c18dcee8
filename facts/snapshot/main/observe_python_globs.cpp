// Python glob questions about repository directories, answered one after another.
#include "facts/snapshot/main/observe_python_globs.hpp"

#include "facts/snapshot/helpers/python_globs.hpp"
#include "facts/snapshot/helpers/repository_paths.hpp"

namespace vorlen::facts::snapshot {

// The answer's own relative text comes from locate_query, while each listed path is made relative
// again against the root, so the listed paths and the answer's path share one form.
std::optional<RepositoryPythonGlobAnswer> observe_query(const std::string& root,
                                                        const RepositoryPythonGlobQuery& query) {
  auto located = locate_query(root, query.path);
  if (!located) return std::nullopt;
  // The relative path is fixed before listing, so a directory with no Python entries still
  // answers, with an empty list.
  RepositoryPythonGlobAnswer answer{std::move(located->relative), {}};
  for (const auto& path : python_paths(located->resolved, query.recursive)) {
    auto relative = repository_relative_value(root, path);
    // A single path that cannot be made relative discards the whole answer, not just that path.
    if (!relative) return std::nullopt;
    answer.python_paths.push_back(std::move(*relative));
  }
  return answer;
}

std::vector<std::optional<RepositoryPythonGlobAnswer>> observe_repository_python_globs(
    const std::string& root, std::span<const RepositoryPythonGlobQuery> queries) {
  std::vector<std::optional<RepositoryPythonGlobAnswer>> answers(queries.size());
  // Queries run one at a time and independently; a failing query empties only its own slot.
  for (std::size_t i = 0; i < queries.size(); ++i) answers[i] = observe_query(root, queries[i]);
  return answers;
}

}  // namespace vorlen::facts::snapshot
