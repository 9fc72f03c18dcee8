// Component-wise prefix matching of a path against a root.
#include "facts/snapshot/helpers/matching.hpp"

#include "facts/snapshot/helpers/path_components.hpp"

namespace vorlen::facts::snapshot {

std::optional<std::vector<std::string>> root_relative_parts(std::string_view root,
                                                            std::string_view path) {
  return root_relative_parts(path_components(root), path);
}

std::optional<std::vector<std::string>> root_relative_parts(
    const std::vector<std::string_view>& root_components, std::string_view path) {
  const auto components = path_components(path);
  // An empty root is relative like any other and names nothing to lie below.
  if (root_components.empty()) return std::nullopt;
  if (components.size() < root_components.size()) return std::nullopt;
  for (std::size_t i = 0; i < root_components.size(); ++i) {
    if (components[i] != root_components[i]) return std::nullopt;
  }
  std::vector<std::string> parts;
  parts.reserve(components.size() - root_components.size());
  for (std::size_t i = root_components.size(); i < components.size(); ++i) {
    parts.emplace_back(components[i]);
  }
  return parts;
}

}  // namespace vorlen::facts::snapshot
