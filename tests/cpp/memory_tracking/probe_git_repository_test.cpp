// The Git side of the dependency probe: upward discovery and the ignore setting, with libgit2's own messages.
#include <git2.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "git_sandbox.hpp"
#include "memory/tracking/main/probe_git_repository.hpp"

namespace vorlen::memory::tracking {
namespace {

namespace fs = std::filesystem;
using testing::GitSandbox;

// What libgit2 itself says when discovering from `start` fails.
std::string libgit2_discovery_message(const fs::path& start) {
  // libgit2 is initialised and shut down around the one call. git_error_last is read only when
  // discovery fails, so the result is empty when a repository is found.
  git_libgit2_init();
  git_buf found = GIT_BUF_INIT;
  std::string message;
  if (git_repository_discover(&found, start.c_str(), 0, nullptr) != 0) message = git_error_last()->message;
  git_buf_dispose(&found);
  git_libgit2_shutdown();
  return message;
}

class ProbeGitRepository : public GitSandbox {};

TEST_F(ProbeGitRepository, AcceptsWorkTreesTheirSubdirectoriesAndBareRepositories) {
  const auto repo = init_repository();
  fs::create_directories(repo / "a/b");
  const auto bare = scratch() / "bare.git";
  fs::create_directories(bare);
  git(bare, {"init", "-q", "--bare"});
  // a/b is accepted only if discovery walks upward from it, and the bare repository has no work
  // tree at all.
  for (const auto& root : {repo, repo / "a/b", bare}) {
    const auto probed = probe_git_repository(root);
    EXPECT_TRUE(probed.ok()) << root << ": " << (probed.ok() ? "" : probed.error());
  }
}

TEST_F(ProbeGitRepository, OutsideEveryRepositoryGivesTheDiscoveryMessageUnprefixed) {
  const auto plain = scratch() / "plain";
  fs::create_directories(plain);
  const auto probed = probe_git_repository(plain);
  ASSERT_FALSE(probed.ok());
  EXPECT_FALSE(probed.error().empty());
  // The expected text comes from libgit2 itself, so the probe must pass its message on with
  // nothing added.
  EXPECT_EQ(probed.error(), libgit2_discovery_message(plain));
}

TEST_F(ProbeGitRepository, MalformedIgnoreCaseGivesTheConfigurationMessage) {
  const auto repo = init_repository();
  // With no type given, git config stores "maybe" as written; the probe must reject it and quote
  // the value.
  git(repo, {"config", "core.ignorecase", "maybe"});
  const auto probed = probe_git_repository(repo);
  ASSERT_FALSE(probed.ok());
  EXPECT_NE(probed.error().find("maybe"), std::string::npos) << probed.error();

  // Every spelling Git takes for a boolean passes.
  for (const char* value : {"true", "FALSE", "yes", "off", "1", "0"}) {
    git(repo, {"config", "core.ignorecase", value});
    EXPECT_TRUE(probe_git_repository(repo).ok()) << value;
  }
}

TEST_F(ProbeGitRepository, WritesNothing) {
  const auto repo = init_repository();
  // Counts every entry under the work tree, .git included, so an added or removed file or folder
  // changes the count.
  const auto count = [&] {
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(repo); it != fs::recursive_directory_iterator(); ++it) ++n;
    return n;
  };
  const auto before = count();
  EXPECT_TRUE(probe_git_repository(repo).ok());
  EXPECT_EQ(count(), before);
}

}  // namespace
}  // namespace vorlen::memory::tracking
