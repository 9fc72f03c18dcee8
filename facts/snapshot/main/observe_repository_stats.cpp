// Stat questions about repository paths, answered one after another.
#include "facts/snapshot/main/observe_repository_stats.hpp"

#include <sys/stat.h>

#include "facts/snapshot/helpers/file_system.hpp"
#include "facts/snapshot/helpers/repository_paths.hpp"

namespace vorlen::facts::snapshot {

// For a query "a/b" where "a" exists and "b" does not, the resolved path is the canonical "a"
// joined with "b", no mode is found, and every kind answers false.
std::optional<RepositoryStatAnswer> observe_query(const std::string& root,
                                                  const RepositoryStatQuery& query) {
  auto located = locate_query(root, query.path);
  if (!located) return std::nullopt;
  // The resolved path is canonical for its existing part, and the mode is read with links
  // followed.
  const auto mode = file_mode(located->resolved, true);
  bool value = false;
  switch (query.kind) {
    case StatKind::exists:
      value = mode.has_value();
      break;
    case StatKind::is_file:
      value = mode && S_ISREG(*mode);
      break;
    case StatKind::is_dir:
      value = mode && S_ISDIR(*mode);
      break;
  }
  // The relative text is present whenever locating succeeded, so each kind answers with it, even
  // for a false value.
  return RepositoryStatAnswer{std::move(located->relative), value};
}

std::vector<std::optional<RepositoryStatAnswer>> observe_repository_stats(
    const std::string& root, std::span<const std::optional<RepositoryStatQuery>> queries) {
  std::vector<std::optional<RepositoryStatAnswer>> answers(queries.size());
  for (std::size_t i = 0; i < queries.size(); ++i) {
    // Slots for empty queries stay empty and the remaining queries are still answered.
    if (queries[i]) answers[i] = observe_query(root, *queries[i]);
  }
  return answers;
}

}  // namespace vorlen::facts::snapshot
