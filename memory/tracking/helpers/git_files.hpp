// The files libgit2 opens itself, checked before each call: a FIFO there would block the call for ever.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"

namespace vorlen::memory::tracking {

// libgit2 opens its files without O_NONBLOCK, so each call goes ahead only when
// every file it will open is absent or a regular file (stat, links followed).
// Anything else fails with "cannot read Git file {path}: not a regular file".
// A file swapped in between the check and libgit2's own open is not caught.
using GitFilesChecked = support::Result<support::Unit, std::string>;

GitFilesChecked check_git_file(const std::filesystem::path& path);

// What opening a discovered Git directory reads: its "commondir" and "gitdir"
// files, the repository's "config" and "config.worktree", the global, XDG and
// system configuration, and every file these include through include.path or
// includeIf.*.path whatever the condition, followed to the end.
//
// Discovery needs no check of its own: it reads a ".git" file or a "commondir"
// only after its own stat has shown a regular file.
GitFilesChecked check_repository_files(const std::filesystem::path& git_directory);

// What blob lookups read from an object store.
class ObjectStoreFiles {
 public:
  explicit ObjectStoreFiles(std::filesystem::path objects_directory) : objects_(std::move(objects_directory)) {}

  // Before the first lookup: "info/alternates" and the alternates it names (as
  // libgit2 follows them), and in each object directory
  // "pack/multi-pack-index" and every "pack/*.idx" and "pack/*.pack". Before
  // every lookup: the blob's loose object file in each object directory.
  GitFilesChecked before_lookup(const git_oid& id);

 private:
  std::filesystem::path objects_;
  std::optional<std::vector<std::filesystem::path>> directories_;  // once the store is checked
};

}  // namespace vorlen::memory::tracking
