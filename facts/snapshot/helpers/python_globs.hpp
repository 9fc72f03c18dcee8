// Python files of a directory or subtree, the subtree's directories, and the
// file that stands for a Python package.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlen::facts::snapshot {

// Whether a file name ends with the three bytes ".py" (case-sensitive).
bool is_python_name(std::string_view name);

// The directory itself, then each directory's direct subdirectories together
// before any deeper level below them (listing order within each directory).
// Links to directories are not entered; a directory that cannot be opened
// contributes no children.
std::vector<std::string> directory_paths(const std::string& directory);

// Paths of the entries named like Python files, whatever their type, in the
// directory alone or in every directory of directory_paths; unsorted.
std::vector<std::string> python_paths(const std::string& directory, bool recursive);

// __init__.py when it is a regular file (links followed), else the smallest of
// the directory's own Python paths, else the smallest of the whole subtree's.
std::optional<std::string> python_anchor(const std::string& directory);

// Component-wise comparison, each component's bytes unsigned, a proper prefix first.
bool path_less(std::string_view a, std::string_view b);

}  // namespace vorlen::facts::snapshot
