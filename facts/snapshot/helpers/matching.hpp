// Placing a path below a root, component by component.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlen::facts::snapshot {

// The names of path's components after those of root, when path starts with
// root compared component by component (root exactly as given, so a relative
// root never matches an absolute path); none otherwise. Empty when they are equal.
std::optional<std::vector<std::string>> root_relative_parts(std::string_view root,
                                                            std::string_view path);

// The same with the root already split by path_components, for many paths below one root.
std::optional<std::vector<std::string>> root_relative_parts(
    const std::vector<std::string_view>& root_components, std::string_view path);

}  // namespace vorlen::facts::snapshot
