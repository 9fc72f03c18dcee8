// Discovery gives every document and skill file its Git tracking class.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "memory/source/main/collect_memory_sources.hpp"
#include "tests/cpp/memory_source/tree_fixture.hpp"

namespace vorlen::memory::source {
namespace {

using testing::document_name;
using testing::kStamp;
using testing::TempTree;

// Runs one git command in the tree with HOME set to the tree and system config disabled, so the
// user's own Git settings cannot change the outcome; the -c flags give commits an identity, output
// is thrown away, and a nonzero status fails the test with the full command line printed (the
// ASSERT returns only from this helper).
void git(const TempTree& tree, const std::string& arguments) {
  const std::string command = "cd '" + tree.root() + "' && HOME='" + tree.root() +
                              "' GIT_CONFIG_NOSYSTEM=1 git -c user.name=t -c user.email=t@t " + arguments +
                              " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(DiscoveryGitTracking, ClassesFromTheRepository) {
  TempTree tree;
  const std::string tracked = ".ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-tracked");
  const std::string untracked = ".ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-loose");
  const std::string ignored = ".ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-hidden");
  const std::string skill = ".ai/knowledge/repo/skills/alpha/SKILL.md";
  tree.file(tracked, "# Tracked\n");
  tree.file(skill, "# Alpha\n");
  // Only the tracked note and the skill exist when the commit is made; the loose note, the hidden
  // note and the .gitignore are written afterwards, so they stay out of the index and the hidden
  // one is matched by the repository's own ignore pattern.
  git(tree, "init -q");
  git(tree, "add .");
  git(tree, "commit -q -m fixture");
  tree.file(untracked, "# Loose\n");
  tree.file(ignored, "# Hidden\n");
  tree.file(".gitignore", "*hidden*\n");

  const auto result = collect_memory_sources(tree.root());
  std::map<std::string, GitTracking> classes;
  // Documents and skill files go into one map keyed by repository-relative path, and at() throws
  // for a path that discovery did not return, which also fails the test.
  for (const auto& document : result.documents) classes[document.repository_relative_path] = document.git_tracking;
  for (const auto& file : result.skill_files) classes[file.repository_relative_path] = file.git_tracking;
  EXPECT_EQ(classes.at(tracked), GitTracking::Tracked);
  EXPECT_EQ(classes.at(untracked), GitTracking::Untracked);
  EXPECT_EQ(classes.at(ignored), GitTracking::IgnoredRepository);
  EXPECT_EQ(classes.at(skill), GitTracking::Tracked);
}

// No git init here, so there is no repository to ask and the tracking class cannot be determined.
TEST(DiscoveryGitTracking, WithoutRepositoryEverythingIsUnavailable) {
  TempTree tree;
  const std::string note = ".ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-alone");
  tree.file(note, "# Alone\n");
  const auto result = collect_memory_sources(tree.root());
  ASSERT_EQ(result.documents.size(), 1u);
  EXPECT_EQ(result.documents[0].git_tracking, GitTracking::Unavailable);
}

}  // namespace
}  // namespace vorlen::memory::source
