// Iterative depth-first walk for Python files, one buffered directory at a time.
#include "facts/snapshot/main/walk_python_files.hpp"

#include "facts/snapshot/helpers/file_system.hpp"
#include "facts/snapshot/helpers/matching.hpp"
#include "facts/snapshot/helpers/path_components.hpp"
#include "facts/snapshot/helpers/python_globs.hpp"

namespace vorlen::facts::snapshot {
namespace {

// A directory being walked: its whole listing, read before any of it is used,
// so only one directory handle is ever open however deep the tree is.
struct Frame {
  std::string path;                       // as the walk formed it
  std::optional<std::string> canonical;   // its canonical path, when known
  std::vector<DirectoryEntry> entries;
  std::size_t next = 0;
};

}  // namespace

std::vector<WalkedEntry> walk_python_files(const std::string& root) {
  std::vector<WalkedEntry> found;
  auto listing = list_directory(root, true);
  if (!listing) return found;

  const auto root_components = path_components(root);
  std::vector<Frame> stack;
  stack.push_back(Frame{root, canonical_path(root), std::move(listing->entries)});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      stack.pop_back();
      continue;
    }
    const DirectoryEntry& entry = top.entries[top.next++];
    std::string path = join_path(top.path, entry.name);
    const auto type = entry_type(path, entry.type);
    if (!type) continue;

    const bool kept = is_python_name(entry.name);
    const bool descend = *type == EntryType::directory;
    if (!kept && !descend) continue;

    // Below the root no directory is reached through a link, so an entry that
    // is not a link itself has its directory's canonical path plus its name.
    std::optional<std::string> canonical;
    if (*type != EntryType::symlink && top.canonical) {
      canonical = join_path(*top.canonical, entry.name);
    } else {
      canonical = canonical_path(path);
    }

    if (kept) {
      WalkedEntry walked{path, canonical, std::nullopt};
      if (canonical) walked.parts = root_relative_parts(root_components, *canonical);
      found.push_back(std::move(walked));
    }

    if (descend) {
      if (auto sub = list_directory(path, false)) {
        // top is not used again: the push may move it.
        stack.push_back(Frame{std::move(path), std::move(canonical), std::move(sub->entries)});
      }
    }
  }
  return found;
}

std::vector<std::vector<WalkedEntry>> walk_python_files(std::span<const std::string> roots) {
  std::vector<std::vector<WalkedEntry>> walks;
  walks.reserve(roots.size());
  for (const auto& root : roots) walks.push_back(walk_python_files(root));
  return walks;
}

}  // namespace vorlen::facts::snapshot
