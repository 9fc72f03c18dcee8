// The paths the index holds, looked up as Git does under core.ignoreCase.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "support/result.hpp"

namespace vorlen::memory::tracking {

class IndexPaths {
 public:
  // The repository's index, or an empty one when it has no index file; fails
  // without reading when the index is no regular file.
  static support::Result<IndexPaths, std::string> load(git_repository* repository, bool ignore_case);

  // Whether an entry of any stage exists for the "/"-separated path
  // (conflicted and intent-to-add entries count, as they do for Git).
  bool contains(std::string_view path) const;

  // The blob of a regular file entry at the path (stage 0 first), for reading
  // a ".gitignore" the work tree lacks.
  std::optional<git_oid> file_blob(std::string_view path) const;

 private:
  struct Entry {
    git_oid id{};
    std::uint32_t mode = 0;
    int stage = 0;
  };

  std::string key(std::string_view path) const;

  bool ignore_case_ = false;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace vorlen::memory::tracking
