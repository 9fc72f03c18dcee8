// Git tracking classes of the files below a repository root, all in one pass.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "memory/tracking/types.hpp"

namespace vorlen::memory::tracking {

// One class per path, in the order given. Each path is "/"-separated and
// relative to `repository_root` (a repository-relative path of discovery).
// The repository is discovered upward from the root, and its index and
// exclude stack are read once for all paths. The root is compared with the
// work tree in canonical form, so a relative or linked root classifies like
// its target. Nothing fails: without a readable repository with a work tree
// every class is Unavailable, and a path that cannot be placed is Unavailable
// alone. Nothing is ever written.
std::vector<GitTracking> classify_paths(const std::filesystem::path& repository_root,
                                        std::span<const std::string_view> repository_relative_paths);

}  // namespace vorlen::memory::tracking
