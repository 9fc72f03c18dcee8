// Context questions about repository paths, answered one after another.
#include "facts/snapshot/main/observe_repository_contexts.hpp"

#include "facts/snapshot/helpers/file_digest.hpp"
#include "facts/snapshot/helpers/file_system.hpp"
#include "facts/snapshot/helpers/path_components.hpp"
#include "facts/snapshot/helpers/python_globs.hpp"
#include "facts/snapshot/helpers/repository_paths.hpp"

namespace vorlen::facts::snapshot {

// Every kind first locates the path, so a path outside the root or through a dangling link gives
// no answer whatever the kind.
std::optional<RepositoryContextAnswer> observe_query(const std::string& root,
                                                     const RepositoryContextQuery& query) {
  auto located = locate_query(root, query.path);
  if (!located) return std::nullopt;
  // The digest stays none and the entries stay empty unless the case for the query's kind fills
  // them.
  RepositoryContextAnswer answer{std::move(located->relative), std::nullopt, {}};
  switch (query.kind) {
    case ContextKind::source:
      // An unreadable file still answers, with its relative path and no digest.
      answer.digest = digest_file(located->resolved);
      break;
    case ContextKind::directory_entries: {
      const auto listing = list_directory(located->resolved, true);
      // A failed listing or one that stopped part way gives no answer, so a partial list is never
      // reported.
      if (!listing || !listing->complete) return std::nullopt;
      answer.entries.reserve(listing->entries.size());
      for (const auto& entry : listing->entries) {
        // Entries are joined to the resolved directory, not the query text, so they are relative
        // to the root in the same form as the answer's path.
        auto relative = repository_relative_value(root, join_path(located->resolved, entry.name));
        if (!relative) return std::nullopt;
        answer.entries.push_back(std::move(*relative));
      }
      break;
    }
    case ContextKind::python_anchor:
      // A directory without an anchor answers with an empty entries list rather than failing.
      if (const auto anchor = python_anchor(located->resolved)) {
        auto relative = repository_relative_value(root, *anchor);
        if (!relative) return std::nullopt;
        answer.entries.push_back(std::move(*relative));
      }
      break;
  }
  return answer;
}

std::vector<std::optional<RepositoryContextAnswer>> observe_repository_contexts(
    const std::string& root, std::span<const std::optional<RepositoryContextQuery>> queries) {
  std::vector<std::optional<RepositoryContextAnswer>> answers(queries.size());
  for (std::size_t i = 0; i < queries.size(); ++i) {
    // An empty query never touches the file system.
    if (queries[i]) answers[i] = observe_query(root, *queries[i]);
  }
  return answers;
}

}  // namespace vorlen::facts::snapshot
