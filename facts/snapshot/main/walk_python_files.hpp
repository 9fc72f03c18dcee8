// The files named like Python files below walked roots.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "facts/snapshot/models.hpp"

namespace vorlen::facts::snapshot {

// Depth-first below root (never root itself), each directory before its
// contents, entries in file-system order. A root that is a link is followed,
// links below it are never entered. Every error leaves out the entry or
// subtree; a root that cannot be walked gives nothing.
std::vector<WalkedEntry> walk_python_files(const std::string& root);

// One list per root, in input order, walked one after another.
std::vector<std::vector<WalkedEntry>> walk_python_files(std::span<const std::string> roots);

}  // namespace vorlen::facts::snapshot
