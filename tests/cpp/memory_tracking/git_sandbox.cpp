// Temporary folders, environment and the git command for the tracking tests.
#include "git_sandbox.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace vorlen::memory::tracking::testing {
namespace {

// Wraps the text in single quotes for /bin/sh, where nothing inside single quotes is special. Each
// embedded quote becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'.
std::string shell_quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

}  // namespace

// mkdtemp replaces the trailing XXXXXX in the buffer in place, so pattern holds the real name
// afterwards. If the call fails, the constructor throws and no destructor runs.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorlen-tracking-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code overload is used so that a failed removal is ignored rather than thrown from a
// destructor.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Builds one shell line, cd DIR && git ARGS <in >out 2>&1, with every piece quoted. git inherits
// this process's environment, which is how GitSandbox's variables reach it. Both temporary files
// are removed with io on return.
CommandOutput run_git(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                      std::string_view input) {
  TempDir io;
  const auto in_path = io.path() / "in";
  const auto out_path = io.path() / "out";
  write_file(in_path, input);
  std::string command = "cd ";
  command += shell_quoted(directory.string());
  command += " && git";
  for (const auto& argument : arguments) {
    command += ' ';
    command += shell_quoted(argument);
  }
  command += " <";
  command += shell_quoted(in_path.string());
  command += " >";
  command += shell_quoted(out_path.string());
  command += " 2>&1";
  CommandOutput result;
  const int raw = std::system(command.c_str());
  // std::system returns a wait status: a normal exit gives git's exit code, and death by a signal
  // gives -1.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream out(out_path, std::ios::binary);
  result.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
  return result;
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path make_fifo(const std::filesystem::path& path) {
  // mkfifo fails when the path already exists, so whatever is there is removed first.
  std::filesystem::create_directories(path.parent_path());
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path.string());
  return path;
}

// thread_ is the last member, so everything the lambda reads is constructed before the thread
// starts.
FifoWatchdog::FifoWatchdog(std::vector<std::filesystem::path> fifos, std::chrono::milliseconds patience)
    : fifos_(std::move(fifos)), thread_([this, patience] { watch(patience); }) {}

FifoWatchdog::~FifoWatchdog() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  finished_.notify_one();
  thread_.join();
  if (fired_) ADD_FAILURE() << "the call blocked on a FIFO and was released by the watchdog";
}

void FifoWatchdog::watch(std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (finished_.wait_for(lock, patience, [this] { return done_; })) return;
  fired_ = true;
  // wait_for releases the lock while it waits, so the destructor can still set done_. Every 50 ms
  // each FIFO is opened for writing, which completes a reader's blocked open, and is then closed
  // at once.
  while (!finished_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; })) {
    for (const auto& fifo : fifos_) {
      // Succeeds only while a reader has the FIFO open, blocked or not.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
  }
}

void GitSandbox::SetUp() {
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"HOME", home_.path().string()},
      {"XDG_CONFIG_HOME", (home_.path() / ".config").string()},
      {"GIT_CONFIG_NOSYSTEM", "1"},
      {"GIT_AUTHOR_NAME", "Tester"},
      {"GIT_AUTHOR_EMAIL", "tester@example.invalid"},
      {"GIT_COMMITTER_NAME", "Tester"},
      {"GIT_COMMITTER_EMAIL", "tester@example.invalid"},
  };
  for (const auto& [name, value] : environment) {
    const char* old = std::getenv(name.c_str());
    // A set variable is saved as '=' plus its old value and an unset one as an empty string. This
    // keeps a variable that was set to empty distinct from one that was unset.
    saved_.emplace_back(name, old != nullptr ? std::string(1, '=') + old : std::string());
    ::setenv(name.c_str(), value.c_str(), 1);
  }
}

void GitSandbox::TearDown() {
  for (const auto& [name, old] : saved_) {
    // Empty means the variable was unset before SetUp; otherwise old.c_str() + 1 skips the '='
    // marker.
    if (old.empty()) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), old.c_str() + 1, 1);
    }
  }
  saved_.clear();
}

std::filesystem::path GitSandbox::init_repository(const std::string& relative) {
  const auto path = scratch() / relative;
  std::filesystem::create_directories(path);
  // -b main fixes the initial branch name, and git() fails the test if init fails.
  git(path, {"init", "-q", "-b", "main"});
  return path;
}

std::string GitSandbox::git(const std::filesystem::path& directory, std::initializer_list<std::string> arguments) {
  const auto result = run_git(directory, std::vector<std::string>(arguments));
  // EXPECT_EQ does not stop the test, so the output is returned even when git failed. git's
  // combined output becomes the failure message.
  EXPECT_EQ(result.status, 0) << result.out;
  return result.out;
}

}  // namespace vorlen::memory::tracking::testing
