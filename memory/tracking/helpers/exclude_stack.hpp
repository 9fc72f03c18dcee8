// The exclude stack of a work tree: which pattern, from which file, decides whether a path is ignored.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "memory/tracking/helpers/patterns.hpp"
#include "memory/tracking/models.hpp"
#include "support/result.hpp"

namespace vorlen::memory::tracking {

// The text of a ".gitignore" that the work tree lacks, taken from elsewhere
// (the index), by its work-tree-relative path; nothing when there is none.
using MissingGitignoreReader =
    std::function<support::Result<std::optional<std::string>, std::string>(std::string_view relative_path)>;

struct ExcludeStackSources {
  std::filesystem::path work_tree;
  std::filesystem::path info_exclude;  // the common Git directory's "info/exclude"
  std::optional<std::filesystem::path> global_excludes;
  bool ignore_case = false;
  MissingGitignoreReader missing_gitignore;  // may be empty: no second source
};

class ExcludeStack {
 public:
  // Reads "info/exclude" and the global file; a missing file holds no patterns.
  static support::Result<ExcludeStack, std::string> build(ExcludeStackSources sources);

  // The deciding pattern of a "/"-separated work-tree-relative path, whose
  // last component is taken for a file. Sources are asked deepest
  // ".gitignore" first, then shallower ones, "info/exclude" and the global
  // file; within a file the last matching line wins. A directory on the way
  // that is excluded decides for everything below it, as Git never looks
  // inside it. A ".gitignore" that cannot be read fails the paths below it.
  support::Result<std::optional<ExcludeMatch>, std::string> deciding_pattern(std::string_view relative_path);

 private:
  struct Directory {
    bool decided = false;
    std::optional<ExcludeMatch> excluded_by;  // a non-negated match of the directory itself
    bool loaded = false;
    std::optional<std::string> failure;
    std::unique_ptr<PatternList> gitignore;  // null when it has no ".gitignore"
  };

  explicit ExcludeStack(ExcludeStackSources sources) : sources_(std::move(sources)) {}

  std::optional<ExcludeMatch> first_match(const std::vector<const PatternList*>& chain, std::string_view path,
                                          bool is_directory) const;
  void load(Directory& directory, const std::string& relative_directory);

  ExcludeStackSources sources_;
  PatternList info_exclude_;
  PatternList global_;
  // Keyed by work-tree-relative directory ("" for the top); nodes stay put as the map grows.
  std::unordered_map<std::string, Directory> directories_;
};

}  // namespace vorlen::memory::tracking
