// Listing-order directory and Python file enumeration for repository globs.
#include "facts/snapshot/helpers/python_globs.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "facts/snapshot/helpers/file_system.hpp"
#include "facts/snapshot/helpers/path_components.hpp"

namespace vorlen::facts::snapshot {
namespace {

constexpr std::string_view kPackageInit = "__init__.py";

// Direct subdirectories by their own type; unreadable entries are left out.
std::vector<std::string> child_directories(const std::string& directory) {
  std::vector<std::string> children;
  const auto listing = list_directory(directory, true);
  if (!listing) return children;
  for (const auto& entry : listing->entries) {
    std::string path = join_path(directory, entry.name);
    // entry_type gives the entry's own type, so a symbolic link to a directory is typed symlink
    // and is neither returned nor descended. list_directory still follows a link when it is given
    // as the directory itself.
    const auto type = entry_type(path, entry.type);
    if (type && *type == EntryType::directory) children.push_back(std::move(path));
  }
  return children;
}

void append_python_entries(const std::string& directory, std::vector<std::string>& out) {
  const auto listing = list_directory(directory, true);
  if (!listing) return;
  for (const auto& entry : listing->entries) {
    // Entries are taken by name alone, whatever their type, in listing order.
    if (is_python_name(entry.name)) out.push_back(join_path(directory, entry.name));
  }
}

// min_element keeps the first of several equal paths, such as a/b and a//b, in listing order.
std::optional<std::string> smallest(std::vector<std::string> paths) {
  if (paths.empty()) return std::nullopt;
  return *std::min_element(paths.begin(), paths.end(),
                           [](const std::string& a, const std::string& b) { return path_less(a, b); });
}

}  // namespace

// A name that is just ".py" also counts.
bool is_python_name(std::string_view name) { return name.size() >= 3 && name.ends_with(".py"); }

std::vector<std::string> directory_paths(const std::string& directory) {
  // Each directory's children are emitted when it is reached, and its
  // children's own children only after all of them: a stack of sibling lists.
  struct Frame {
    std::vector<std::string> children;
    std::size_t next = 0;
  };
  // Take root r holding a and b, where a holds a1 and b holds b1. The order is r, a, b, a1, b1:
  // the root, then each directory's children as one block when that directory is taken from its
  // frame.
  std::vector<std::string> result{directory};
  std::vector<Frame> stack;
  stack.push_back(Frame{child_directories(directory)});
  result.insert(result.end(), stack.back().children.begin(), stack.back().children.end());
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.children.size()) {
      stack.pop_back();
      continue;
    }
    const std::string child = top.children[top.next++];
    Frame frame{child_directories(child)};
    result.insert(result.end(), frame.children.begin(), frame.children.end());
    stack.push_back(std::move(frame));
  }
  return result;
}

std::vector<std::string> python_paths(const std::string& directory, bool recursive) {
  std::vector<std::string> paths;
  if (!recursive) {
    append_python_entries(directory, paths);
    return paths;
  }
  // directory_paths lists the directory itself first, so its own files lead, followed by each
  // subdirectory's files in the walk's order.
  for (const auto& each : directory_paths(directory)) append_python_entries(each, paths);
  return paths;
}

std::optional<std::string> python_anchor(const std::string& directory) {
  std::string init = join_path(directory, kPackageInit);
  // __init__.py wins when it is a regular file after links are followed. Otherwise the
  // path_less-smallest Python name in the directory itself is used, and only when there is none,
  // the smallest anywhere below it.
  if (const auto mode = file_mode(init, true); mode && S_ISREG(*mode)) return init;
  if (auto own = smallest(python_paths(directory, false))) return own;
  return smallest(python_paths(directory, true));
}

bool path_less(std::string_view a, std::string_view b) {
  const auto left = path_components(a);
  const auto right = path_components(b);
  // string_view compares through char_traits<char>, which orders bytes as unsigned.
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

}  // namespace vorlen::facts::snapshot
