// Resolution and relative texts for repository question paths.
#include "facts/snapshot/helpers/repository_paths.hpp"

#include <sys/stat.h>

#include <vector>

#include "facts/snapshot/helpers/file_system.hpp"
#include "facts/snapshot/helpers/matching.hpp"
#include "facts/snapshot/helpers/path_components.hpp"

namespace vorlen::facts::snapshot {
namespace {

// The path made of the first count components.
std::string compose(const std::vector<std::string_view>& components, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) {
    if (components[i] == "/") {
      path.assign(1, '/');
      continue;
    }
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(components[i]);
  }
  return path;
}

}  // namespace

std::optional<std::string> resolve_allow_missing(const std::string& path) {
  if (has_nul(path)) return std::nullopt;
  const auto components = path_components(path);
  // Components [0, kept) form the path being tried; the rest are missing names.
  std::size_t kept = components.size();
  std::string current = path;
  for (;;) {
    if (auto canonical = canonical_path(current)) {
      std::string resolved = std::move(*canonical);
      for (std::size_t i = kept; i < components.size(); ++i) {
        resolved = join_path(resolved, components[i]);
      }
      return resolved;
    }
    // A path that is itself a link but does not canonicalise dangles.
    if (const auto mode = file_mode(current, false); mode && S_ISLNK(*mode)) return std::nullopt;
    if (kept == 0) return std::nullopt;
    const std::string_view last = components[kept - 1];
    if (last == "/" || last == "." || last == "..") return std::nullopt;
    --kept;
    if (kept == 0) return std::nullopt;  // a relative single name has no parent to resolve
    current = compose(components, kept);
  }
}

std::optional<std::string> repository_relative_value(std::string_view root, std::string_view path) {
  const auto parts = root_relative_parts(root, path);
  if (!parts) return std::nullopt;
  if (parts->empty()) return std::string(".");
  std::string relative;
  for (const auto& part : *parts) {
    if (!is_valid_utf8(part)) return std::nullopt;
    if (!relative.empty()) relative.push_back('/');
    relative.append(part);
  }
  return relative;
}

std::optional<LocatedQuery> locate_query(const std::string& root, const std::string& query_path) {
  if (has_nul(root) || has_nul(query_path)) return std::nullopt;
  auto resolved = resolve_allow_missing(join_path(root, query_path));
  if (!resolved) return std::nullopt;
  auto relative = repository_relative_value(root, *resolved);
  if (!relative) return std::nullopt;
  return LocatedQuery{std::move(*resolved), std::move(*relative)};
}

}  // namespace vorlen::facts::snapshot
