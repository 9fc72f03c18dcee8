// Temporary repositories made with the git command, under a temporary HOME.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vorlen::memory::tracking::testing {

// A directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct CommandOutput {
  int status = -1;
  std::string out;
};

// Runs git in `directory` with the sandbox's environment; the arguments are
// passed literally. `input` is fed to its standard input.
CommandOutput run_git(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                      std::string_view input = {});

void write_file(const std::filesystem::path& path, std::string_view content);

// A FIFO at `path`, replacing whatever was there.
std::filesystem::path make_fifo(const std::filesystem::path& path);

// Guards a call that must not block on the given FIFOs. Should the guard still
// live after `patience`, it fails the test and keeps opening each FIFO for
// writing, non-blocking, until it is destroyed: that releases a reader stuck
// in open(2), so a hang shows as a failure instead of stopping the suite.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::vector<std::filesystem::path> fifos,
                        std::chrono::milliseconds patience = std::chrono::seconds(5));
  ~FifoWatchdog();
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;

 private:
  void watch(std::chrono::milliseconds patience);

  std::vector<std::filesystem::path> fifos_;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

// Each test gets a fresh HOME and XDG_CONFIG_HOME (below HOME, so the XDG
// default global excludes file is HOME/.config/git/ignore), no system Git
// configuration for the git command, and a scratch folder.
class GitSandbox : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // `git init` of a new work tree at `relative` below the scratch folder.
  std::filesystem::path init_repository(const std::string& relative = "repo");
  // Runs git and fails the test when it does not succeed.
  std::string git(const std::filesystem::path& directory, std::initializer_list<std::string> arguments);

  const std::filesystem::path& scratch() const { return scratch_.path(); }
  const std::filesystem::path& home() const { return home_.path(); }

 private:
  TempDir home_;
  TempDir scratch_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace vorlen::memory::tracking::testing
