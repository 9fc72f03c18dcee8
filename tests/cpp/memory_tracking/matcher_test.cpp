// The matcher's own guarantees beyond what check-ignore shows: no recursion, and per-directory read failures.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "git_sandbox.hpp"
#include "memory/tracking/helpers/exclude_stack.hpp"
#include "memory/tracking/helpers/wildmatch.hpp"

namespace vorlen::memory::tracking {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(Wildmatch, KeepsGitsCaseFoldingQuirks) {
  EXPECT_TRUE(wildmatch("A*", "abc", kWildmatchCasefold));
  EXPECT_TRUE(wildmatch("[A-C]x", "bx", kWildmatchCasefold));
  // Git compares an escaped letter as written, so it can never equal a folded one.
  EXPECT_FALSE(wildmatch("\\A", "A", kWildmatchCasefold));
  EXPECT_TRUE(wildmatch("\\A", "A", 0));
}

TEST(Wildmatch, LongStarChainsNeedNoDeepCallStack) {
  std::string pattern;
  for (int i = 0; i < 200000; ++i) pattern += "*a";
  const std::string text(200000, 'a');
  // On a small thread stack a recursive matcher would overflow.
  bool matched = false;
  bool missed = true;
  std::thread worker([&] {
    matched = wildmatch(pattern + "*", text, kWildmatchPathname);
    missed = wildmatch(pattern + "b", text, kWildmatchPathname);
  });
  worker.join();
  EXPECT_TRUE(matched);
  EXPECT_FALSE(missed);
}

TEST(ExcludeStack, UnreadableGitignoreFailsOnlyThePathsBelowIt) {
  TempDir tree;
  write_file(tree.path() / "info-exclude", "excluded/\n");
  ExcludeStackSources sources;
  sources.work_tree = tree.path();
  sources.info_exclude = tree.path() / "info-exclude";
  sources.missing_gitignore = [](std::string_view path) -> support::Result<std::optional<std::string>, std::string> {
    if (path == "broken/.gitignore" || path == "excluded/.gitignore") return support::err(std::string("unreadable"));
    if (path == "indexed/.gitignore") return std::optional<std::string>("*.md\n");
    return std::optional<std::string>();
  };
  auto stack = ExcludeStack::build(sources);
  ASSERT_TRUE(stack.ok());

  const auto broken = stack->deciding_pattern("broken/deeper/a.md");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "unreadable");
  const auto sibling = stack->deciding_pattern("fine/a.md");
  ASSERT_TRUE(sibling.ok());
  EXPECT_FALSE(sibling.value().has_value());

  // An excluded directory decides before its own .gitignore would be read.
  const auto excluded = stack->deciding_pattern("excluded/a.md");
  ASSERT_TRUE(excluded.ok());
  ASSERT_TRUE(excluded.value().has_value());
  EXPECT_EQ(excluded.value()->source, ExcludeSource::InfoExclude);
  EXPECT_EQ(excluded.value()->pattern, "excluded/");

  const auto indexed = stack->deciding_pattern("indexed/a.md");
  ASSERT_TRUE(indexed.ok());
  ASSERT_TRUE(indexed.value().has_value());
  EXPECT_EQ(indexed.value()->source_file, tree.path() / "indexed/.gitignore");
  EXPECT_EQ(indexed.value()->line, 1u);
}

}  // namespace
}  // namespace vorlen::memory::tracking
