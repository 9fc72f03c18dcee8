// Discovery of the memory tree: every document, skill file and problem below a repository's ".ai".
#pragma once

#include <filesystem>

#include "memory/source/helpers/file_system.hpp"
#include "memory/source/models.hpp"

namespace vorlen::memory::source {

// Never fails: every problem in the tree is a diagnostic. Documents and skill
// files come sorted by repository-relative path, diagnostics by path, kind and
// message, all bytewise. Work asked to stop (support/interruption) returns
// early with a partial result.
DiscoveryResult collect_memory_sources(const std::filesystem::path& repository_root);

// The same over a given file system (tests use it to make system calls fail).
DiscoveryResult collect_memory_sources(const std::filesystem::path& repository_root, const FileSystem& fs);

}  // namespace vorlen::memory::source
