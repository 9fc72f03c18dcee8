// Paths of repository questions: resolution that allows missing names, and
// the repository-relative texts that key every answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlen::facts::snapshot {

// The canonical form of a path whose last components may not exist: the
// deepest existing ancestor canonicalised, joined with the missing names.
// None for a path through a dangling symbolic link, or when a missing
// component is ".." or nothing is left to canonicalise.
std::optional<std::string> resolve_allow_missing(const std::string& path);

// path's components below root (exactly as given) joined with "/", "." for
// root itself; none when path is not below root or a component is not UTF-8.
std::optional<std::string> repository_relative_value(std::string_view root, std::string_view path);

// Where a query's path lands: its resolved path and that path's relative text.
struct LocatedQuery {
  std::string resolved;
  std::string relative;
};

// The opening steps of every repository query: join the query path to the
// root (an absolute one replaces it), resolve it, and place it below the root.
// A path or root with an embedded NUL is located nowhere.
std::optional<LocatedQuery> locate_query(const std::string& root, const std::string& query_path);

}  // namespace vorlen::facts::snapshot
