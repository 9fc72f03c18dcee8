// What the dependency probe asks of the Git reader: discovery, opening, and the ignore settings.
#pragma once

#include <filesystem>
#include <string>

#include "support/result.hpp"

namespace vorlen::memory::tracking {

// Discovers the repository upward from `repository_root`, opens it and reads
// the setting the ignore matcher depends on (core.ignoreCase). Fails with
// libgit2's own message, unprefixed: its discovery text when no repository
// holds the root, its configuration text when the setting is malformed. A
// configuration file (or a file opening the repository reads) that is no
// regular file fails with "cannot read Git file {path}: not a regular file"
// before libgit2 could block on it; the index is not read.
// Reads only; releases everything before returning.
support::Result<support::Unit, std::string> probe_git_repository(const std::filesystem::path& repository_root);

}  // namespace vorlen::memory::tracking
