// Discovery, opening and configuration reads through libgit2, with its messages kept.
#include "memory/tracking/helpers/libgit2.hpp"

#include "memory/tracking/messages.hpp"

namespace vorlen::memory::tracking {
namespace {

// A buffer libgit2 fills and we release.
class GitBuffer {
 public:
  GitBuffer() = default;
  // Disposing in the destructor frees whatever libgit2 put in the buffer on every return path;
  // copying is deleted so it is freed once.
  ~GitBuffer() { git_buf_dispose(&buf_); }
  GitBuffer(const GitBuffer&) = delete;
  GitBuffer& operator=(const GitBuffer&) = delete;
  git_buf* get() { return &buf_; }
  // Uses the recorded size, so embedded NUL bytes are kept; a buffer libgit2 never filled has a
  // null pointer and yields "".
  std::string text() const { return buf_.ptr != nullptr ? std::string(buf_.ptr, buf_.size) : std::string(); }

 private:
  git_buf buf_ = GIT_BUF_INIT;
};

}  // namespace

// Falls back to the fixed unknown-failure text when nothing was recorded or the message is empty,
// so callers always get a non-empty reason.
std::string last_git_error() {
  const git_error* error = git_error_last();
  if (error == nullptr || error->message == nullptr || *error->message == '\0') {
    return std::string(messages::kUnknownGitFailure);
  }
  return error->message;
}

support::Result<std::string, std::string> discover_git_directory(const std::filesystem::path& start) {
  GitBuffer found;
  if (git_repository_discover(found.get(), start.c_str(), 0, nullptr) != 0) return support::err(last_git_error());
  return found.text();
}

support::Result<RepositoryPtr, std::string> open_repository(const std::string& git_directory) {
  git_repository* raw = nullptr;
  if (git_repository_open(&raw, git_directory.c_str()) != 0) return support::err(last_git_error());
  return RepositoryPtr(raw);
}

std::vector<std::filesystem::path> user_and_system_config_files() {
  std::vector<std::filesystem::path> files;
  // Each finder gets its own buffer. One that fails, such as when that file does not exist, is
  // skipped without error, so the list holds between zero and three paths in the order tried.
  for (auto* find : {git_config_find_global, git_config_find_xdg, git_config_find_system}) {
    GitBuffer found;
    if (find(found.get()) == 0) files.emplace_back(found.text());
  }
  return files;
}

support::Result<ConfigPtr, std::string> config_snapshot(git_repository* repository) {
  git_config* raw = nullptr;
  // A snapshot is a fixed read of every level, so later edits to the files do not change the
  // values read from it.
  if (git_repository_config_snapshot(&raw, repository) != 0) return support::err(last_git_error());
  return ConfigPtr(raw);
}

support::Result<bool, std::string> read_ignore_case(const git_config* config) {
  int value = 0;
  const int rc = git_config_get_bool(&value, config, "core.ignorecase");
  // GIT_ENOTFOUND means the key is unset and gives false. Any other failure, such as a value that
  // is no boolean, returns libgit2's message.
  if (rc == GIT_ENOTFOUND) return false;
  if (rc != 0) return support::err(last_git_error());
  return value != 0;
}

support::Result<std::optional<std::string>, std::string> read_config_text(const git_config* config,
                                                                          const char* name) {
  GitBuffer value;
  const int rc = git_config_get_string_buf(value.get(), config, name);
  // An unset key gives an empty optional, unlike a key set to the empty string, which gives an
  // optional holding "".
  if (rc == GIT_ENOTFOUND) return std::optional<std::string>();
  if (rc != 0) return support::err(last_git_error());
  return std::optional<std::string>(value.text());
}

}  // namespace vorlen::memory::tracking
