// Owned libgit2 handles, the library's lifetime for one operation, and its error texts.
#pragma once

#include <git2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"

namespace vorlen::memory::tracking {

// Keeps libgit2 initialised for one operation. The library's search paths
// (HOME, XDG_CONFIG_HOME) are read afresh once no session is left, so no
// state outlives the call.
class Libgit2Session {
 public:
  Libgit2Session() { git_libgit2_init(); }
  ~Libgit2Session() { git_libgit2_shutdown(); }
  Libgit2Session(const Libgit2Session&) = delete;
  Libgit2Session& operator=(const Libgit2Session&) = delete;
};

struct RepositoryFree {
  void operator()(git_repository* repository) const { git_repository_free(repository); }
};
struct ConfigFree {
  void operator()(git_config* config) const { git_config_free(config); }
};
struct IndexFree {
  void operator()(git_index* index) const { git_index_free(index); }
};
struct BlobFree {
  void operator()(git_blob* blob) const { git_blob_free(blob); }
};
using RepositoryPtr = std::unique_ptr<git_repository, RepositoryFree>;
using ConfigPtr = std::unique_ptr<git_config, ConfigFree>;
using IndexPtr = std::unique_ptr<git_index, IndexFree>;
using BlobPtr = std::unique_ptr<git_blob, BlobFree>;

// The message of libgit2's last failure on this thread.
std::string last_git_error();

// The usual upward search from `start` (not crossing file systems, no
// GIT_DIR or ceiling directories from the environment); libgit2's message on failure.
support::Result<std::string, std::string> discover_git_directory(const std::filesystem::path& start);

support::Result<RepositoryPtr, std::string> open_repository(const std::string& git_directory);

// The global, XDG and system configuration files that libgit2 finds and will
// read, in that order.
std::vector<std::filesystem::path> user_and_system_config_files();

// A snapshot of the repository's configuration with every level libgit2 reads.
support::Result<ConfigPtr, std::string> config_snapshot(git_repository* repository);

// core.ignoreCase, false when unset; libgit2's message for a malformed value.
support::Result<bool, std::string> read_ignore_case(const git_config* config);

// A configured text value, nothing when unset.
support::Result<std::optional<std::string>, std::string> read_config_text(const git_config* config,
                                                                          const char* name);

}  // namespace vorlen::memory::tracking
