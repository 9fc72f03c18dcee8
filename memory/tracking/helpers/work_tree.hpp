// One opened repository for one request: work tree, common Git directory, index and exclude stack.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "memory/tracking/helpers/exclude_stack.hpp"
#include "memory/tracking/helpers/git_files.hpp"
#include "memory/tracking/helpers/index_paths.hpp"
#include "memory/tracking/helpers/libgit2.hpp"
#include "memory/tracking/types.hpp"
#include "support/result.hpp"

namespace vorlen::memory::tracking {

class GitWorkTree {
 public:
  // Discovers the repository holding `repository_root`, loads its index (an
  // empty one without an index file) and builds its exclude stack. Fails with
  // the reader's message, also for a bare repository, and when a file libgit2
  // would open on the way is no regular file.
  static support::Result<GitWorkTree, std::string> open(const std::filesystem::path& repository_root);

  // The class of a "/"-separated path below the repository root.
  GitTracking classify(std::string_view repository_relative_path);

  // The work-tree-relative form of a path below the repository root; nothing
  // when the root does not lie inside the work tree or the path is not a plain
  // relative one.
  std::optional<std::string> work_tree_path(std::string_view repository_relative_path) const;

  // Set once a file libgit2 would read for a blob lookup was no regular file;
  // from then on nothing in the repository is classified.
  bool unreadable() const { return state_->unreadable; }

  ExcludeStack& excludes() { return state_->excludes.value(); }
  const IndexPaths& index() const { return state_->index.value(); }
  const std::filesystem::path& work_tree() const { return state_->work_tree; }
  const std::filesystem::path& common_dir() const { return state_->common_dir; }

 private:
  struct State {
    Libgit2Session session;  // first member: released last
    RepositoryPtr repository;
    std::filesystem::path work_tree;   // canonical
    std::filesystem::path common_dir;  // as libgit2 reports it
    std::optional<std::string> root_prefix;  // the root below the work tree; nothing when outside it
    std::optional<IndexPaths> index;
    std::optional<ObjectStoreFiles> objects;
    bool unreadable = false;
    std::optional<ExcludeStack> excludes;
  };

  explicit GitWorkTree(std::unique_ptr<State> state) : state_(std::move(state)) {}

  std::unique_ptr<State> state_;
};

// Where the user's global excludes live: core.excludesFile with "~" expanded
// and taken relative to the work tree, or else $XDG_CONFIG_HOME/git/ignore or
// $HOME/.config/git/ignore; nothing when none can be named.
support::Result<std::optional<std::filesystem::path>, std::string> global_excludes_file(
    const git_config* config, const std::filesystem::path& work_tree);

}  // namespace vorlen::memory::tracking
