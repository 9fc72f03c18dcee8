// Records of the repository snapshot: walked files, queries and their answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "facts/snapshot/types.hpp"

namespace vorlen::facts::snapshot {

// Paths are byte strings in the file system's own encoding.

// One file found below a walked root.
struct WalkedEntry {
  std::string path;                                 // the root as given joined with the names below it
  std::optional<std::string> resolved;              // canonical path, none when it cannot be computed
  std::optional<std::vector<std::string>> parts;    // components of resolved below the root as given
};

struct RepositoryStatQuery {
  std::string path;  // relative to the root, or absolute
  StatKind kind;
};

struct RepositoryStatAnswer {
  std::string relative_path;
  bool value = false;
};

struct RepositoryContextQuery {
  std::string path;
  ContextKind kind;
};

struct RepositoryContextAnswer {
  std::string relative_path;
  std::optional<std::string> digest;
  std::vector<std::string> entries;
};

struct RepositoryPythonGlobQuery {
  std::string path;
  bool recursive = false;
};

struct RepositoryPythonGlobAnswer {
  std::string relative_path;
  std::vector<std::string> python_paths;
};

}  // namespace vorlen::facts::snapshot
