// Git tracking classes of memory files in real repositories made with the git command.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "git_sandbox.hpp"
#include "memory/tracking/main/classify_paths.hpp"
#include "memory/tracking/types.hpp"

namespace vorlen::memory::tracking {
namespace {

namespace fs = std::filesystem;
using testing::GitSandbox;
using testing::run_git;
using testing::write_file;

// Each class goes through git_tracking_text in input order, so a whole vector of expected texts
// can be compared in one EXPECT_EQ and a failure shows every position at once.
std::vector<std::string> texts_of(const std::vector<GitTracking>& classes) {
  std::vector<std::string> out;
  for (auto c : classes) out.emplace_back(git_tracking_text(c));
  return out;
}

// The classes of `paths` below `root`, as texts.
std::vector<std::string> classes_of(const fs::path& root, const std::vector<std::string>& paths) {
  // The views point into `paths`, which outlives the call, so every string classify_paths reads
  // stays valid for the whole run.
  std::vector<std::string_view> views(paths.begin(), paths.end());
  return texts_of(classify_paths(root, views));
}

// Taking front() relies on classify_paths giving one class per input path, which the multi-path
// tests below check by comparing vectors of equal length.
std::string class_of(const fs::path& root, const std::string& path) { return classes_of(root, {path}).front(); }

// Adds nothing to GitSandbox; it only names the suite, whose tests use the sandbox's repositories,
// home and scratch folders.
class ClassifyPaths : public GitSandbox {};

// All six enumerators are listed in one call, so the check also pins their texts to this order.
TEST(GitTrackingText, EveryClassHasItsStoredText) {
  EXPECT_EQ(texts_of({GitTracking::Tracked, GitTracking::IgnoredRepository, GitTracking::IgnoredLocal,
                      GitTracking::IgnoredGlobal, GitTracking::Untracked, GitTracking::Unavailable}),
            (std::vector<std::string>{"tracked", "ignored-repository", "ignored-local", "ignored-global", "untracked",
                                      "unavailable"}));
}

// Each of the first seven paths is built to land in a different rule, and the last four are
// spellings that are refused.
TEST_F(ClassifyPaths, EveryClassInOneRepository) {
  const auto repo = init_repository();
  // "*.tmp.md" ignores x.tmp.md while "!keep.tmp.md" re-includes keep.tmp.md, so it ends up
  // untracked; tracked.md is listed too, but its index entry decides.
  write_file(repo / ".gitignore", "*.tmp.md\n!keep.tmp.md\nrepo.md\ntracked.md\n");
  write_file(repo / ".git/info/exclude", "local.md\n");
  write_file(home() / ".config/git/ignore", "global.md\n");
  // All seven files exist on disk in one folder, so only the ignore sources and the index tell
  // them apart.
  for (const char* name : {"tracked.md", "repo.md", "local.md", "global.md", "plain.md", "x.tmp.md", "keep.tmp.md"}) {
    write_file(repo / ".ai/tasks/not-started" / name, "# t\n");
  }
  // The -f is needed because .gitignore lists tracked.md; the "tracked" result then shows the
  // index entry outranks a matching pattern.
  git(repo, {"add", "-f", ".ai/tasks/not-started/tracked.md"});

  const std::string dir = ".ai/tasks/not-started/";
  // A path leaving the root, a bare directory with a trailing slash, a doubled slash and a leading
  // "./" are each answered "unavailable" rather than normalised.
  EXPECT_EQ(classes_of(repo, {dir + "tracked.md", dir + "repo.md", dir + "local.md", dir + "global.md",
                              dir + "plain.md", dir + "x.tmp.md", dir + "keep.tmp.md", "../outside.md", dir + "",
                              ".ai//tasks/a.md", "./.ai/a.md"}),
            (std::vector<std::string>{"tracked", "ignored-repository", "ignored-local", "ignored-global",
                                      "untracked", "ignored-repository", "untracked", "unavailable", "unavailable",
                                      "unavailable", "unavailable"}));
  // No paths in gives no classes out.
  EXPECT_TRUE(classify_paths(repo, {}).empty());
}

// The same ".ai/" pattern is placed in each of the three sources in turn, and the class names
// which source matched.
TEST_F(ClassifyPaths, DirectoryPatternInEachSourceGivesItsClass) {
  struct Case {
    const char* source;  // where ".ai/" is written
    const char* expected;
  };
  const std::vector<Case> cases = {
      {".gitignore", "ignored-repository"},
      {".git/info/exclude", "ignored-local"},
      {"global", "ignored-global"},
  };
  // The counter gives every case its own repository, repo0 to repo2, so an earlier case's
  // .gitignore or exclude file cannot match here.
  int n = 0;
  for (const auto& c : cases) {
    const auto repo = init_repository("repo" + std::to_string(n++));
    // The global file is shared by all cases through home(), so it is cleared first and only the
    // current source holds the pattern.
    fs::remove(home() / ".config/git/ignore");
    // "global" is a marker, not a path: it selects the default ignore file below the sandbox home
    // instead of a file in the repository.
    write_file(std::string(c.source) == "global" ? home() / ".config/git/ignore" : repo / c.source, ".ai/\n");
    write_file(repo / ".ai/knowledge/repo/notes/n.md", "# n\n");
    EXPECT_EQ(class_of(repo, ".ai/knowledge/repo/notes/n.md"), c.expected) << c.source;
    // A file named like the directory pattern is not matched by it.
    EXPECT_EQ(class_of(repo, ".ai"), "untracked") << c.source;
  }
}

// Root rules ignore every .md except keep-top.md; the nested file re-includes keep.md and ignores
// keep-top.md. Traced: completed/keep.md is untracked, other.md and completed/keep-top.md are
// ignored, the top keep-top.md stays untracked, and anything below _archive stays ignored.
TEST_F(ClassifyPaths, NestedGitignoresDeeperFirstAndExcludedDirectoriesDecide) {
  const auto repo = init_repository();
  write_file(repo / ".gitignore", "*.md\n!keep-top.md\n.ai/_archive/\n");
  write_file(repo / ".ai/tasks/.gitignore", "!keep.md\nkeep-top.md\n");
  // Never read: its directory is excluded before Git would look inside.
  write_file(repo / ".ai/_archive/.gitignore", "!*\n");
  EXPECT_EQ(classes_of(repo, {".ai/tasks/completed/keep.md", ".ai/tasks/completed/other.md",
                              ".ai/tasks/completed/keep-top.md", ".ai/_archive/tasks/completed/keep.md",
                              "keep-top.md"}),
            (std::vector<std::string>{"untracked", "ignored-repository", "ignored-repository", "ignored-repository",
                                      "untracked"}));
}

// The .gitignore is committed and then deleted from the work tree, so only its index copy can
// supply the pattern.
TEST_F(ClassifyPaths, GitignoreOnlyInTheIndexStillCounts) {
  const auto repo = init_repository();
  write_file(repo / ".ai/.gitignore", "secret.md\n");
  git(repo, {"add", ".ai/.gitignore"});
  git(repo, {"commit", "-q", "-m", "ignore"});
  fs::remove(repo / ".ai/.gitignore");
  write_file(repo / ".ai/secret.md", "x\n");
  // Here classify_paths reports the file ignored while git check-ignore, checked next, reports it
  // not ignored.
  EXPECT_EQ(class_of(repo, ".ai/secret.md"), "ignored-repository");
  // Git itself reads a missing .gitignore from the index only for sparse checkouts.
  EXPECT_EQ(run_git(repo, {"check-ignore", "-q", ".ai/secret.md"}).status, 1);
}

// The common info/exclude applies to the linked tree; the per-worktree file does not, for
// classify_paths and for git check-ignore alike.
TEST_F(ClassifyPaths, LinkedWorkTreeUsesTheSharedInfoExclude) {
  const auto repo = init_repository();
  write_file(repo / "README", "r\n");
  git(repo, {"add", "README"});
  git(repo, {"commit", "-q", "-m", "init"});
  // "../linked" is resolved from repo, so the linked tree lands beside it in the scratch folder,
  // the path built next.
  git(repo, {"worktree", "add", "-q", "../linked"});
  const auto linked = scratch() / "linked";
  write_file(repo / ".git/info/exclude", "shared.md\n");
  write_file(repo / ".git/worktrees/linked/info/exclude", "private.md\n");
  EXPECT_EQ(classes_of(linked, {".ai/shared.md", ".ai/private.md", "README"}),
            (std::vector<std::string>{"ignored-local", "untracked", "tracked"}));
  EXPECT_EQ(run_git(linked, {"check-ignore", "-q", ".ai/private.md"}).status, 1);
}

// Three roots without a work tree: a folder with no .git, a bare repository and a path that does
// not exist; each input still gets its own "unavailable".
TEST_F(ClassifyPaths, NoRepositoryOrNoWorkTreeLeavesEverythingUnavailable) {
  const auto plain = scratch() / "plain";
  write_file(plain / ".ai/a.md", "a\n");
  const auto bare = scratch() / "bare.git";
  fs::create_directories(bare);
  git(bare, {"init", "-q", "--bare"});
  for (const auto& root : {plain, bare, scratch() / "missing"}) {
    EXPECT_EQ(classes_of(root, {".ai/a.md", ".ai/b.md"}), (std::vector<std::string>{"unavailable", "unavailable"}))
        << root;
  }
}

TEST_F(ClassifyPaths, RootBelowTheWorkTree) {
  const auto repo = init_repository();
  // Patterns are matched against paths from the work tree top: "sub/.ai/ignored.md" hits
  // sub/.ai/ignored.md, while the anchored "/.ai/" matches only a top-level .ai, leaving
  // sub/.ai/other.md untracked.
  write_file(repo / ".gitignore", "sub/.ai/ignored.md\n/.ai/\n");
  write_file(repo / "sub/.ai/tracked.md", "t\n");
  git(repo, {"add", "sub/.ai/tracked.md"});
  // The root is sub, and the given paths are read relative to it.
  EXPECT_EQ(classes_of(repo / "sub", {".ai/tracked.md", ".ai/ignored.md", ".ai/other.md"}),
            (std::vector<std::string>{"tracked", "ignored-repository", "untracked"}));
}

// A symlinked root, one with a trailing "./", and roots relative to the current directory must all
// give the same three classes.
TEST_F(ClassifyPaths, RelativeAndLinkedRootsClassifyLikeTheirTargets) {
  const auto repo = init_repository();
  write_file(repo / ".gitignore", "ignored.md\n");
  write_file(repo / ".ai/tracked.md", "t\n");
  git(repo, {"add", ".ai/tracked.md"});
  fs::create_directory_symlink(repo, scratch() / "link");
  const std::vector<std::string> paths = {".ai/tracked.md", ".ai/ignored.md", ".ai/other.md"};
  const std::vector<std::string> expected = {"tracked", "ignored-repository", "untracked"};

  EXPECT_EQ(classes_of(scratch() / "link", paths), expected);
  EXPECT_EQ(classes_of(scratch() / "link/./", paths), expected);
  // The working directory is process-wide; the checks use EXPECT rather than ASSERT, so the
  // restore at the end always runs even after a failure.
  const auto previous = fs::current_path();
  fs::current_path(scratch());
  EXPECT_EQ(classes_of("repo", paths), expected);
  EXPECT_EQ(classes_of("link", paths), expected);
  fs::current_path(repo / ".ai");
  EXPECT_EQ(classes_of("..", paths), expected);
  fs::current_path(previous);
}

// "maybe" is not a boolean, and the whole classification gives up instead of guessing a case rule.
TEST_F(ClassifyPaths, MalformedIgnoreCaseLeavesEverythingUnavailable) {
  const auto repo = init_repository();
  git(repo, {"config", "core.ignorecase", "maybe"});
  EXPECT_EQ(class_of(repo, ".ai/a.md"), "unavailable");
}

// With false, SECRET.md does not match secret.md and the index lookup misses tracked.md; with
// true, both the pattern and the index lookup fold case.
TEST_F(ClassifyPaths, IgnoreCaseFoldsPatternsAndIndexLookups) {
  const auto repo = init_repository();
  write_file(repo / ".gitignore", "SECRET.md\n");
  write_file(repo / ".ai/Tracked.md", "t\n");
  git(repo, {"add", ".ai/Tracked.md"});
  git(repo, {"config", "core.ignorecase", "false"});
  EXPECT_EQ(classes_of(repo, {".ai/secret.md", ".ai/tracked.md", ".ai/Tracked.md"}),
            (std::vector<std::string>{"untracked", "untracked", "tracked"}));
  git(repo, {"config", "core.ignorecase", "true"});
  EXPECT_EQ(classes_of(repo, {".ai/secret.md", ".ai/tracked.md", ".ai/Tracked.md"}),
            (std::vector<std::string>{"ignored-repository", "tracked", "tracked"}));
}

TEST_F(ClassifyPaths, GlobalExcludesFromConfigurationOrTheXdgDefault) {
  const auto repo = init_repository();
  // The default global ignore file below the sandbox home; home.md has no pattern anywhere, so it
  // stays untracked.
  write_file(home() / ".config/git/ignore", "xdg.md\n");
  EXPECT_EQ(classes_of(repo, {"xdg.md", "home.md"}), (std::vector<std::string>{"ignored-global", "untracked"}));

  // Without XDG_CONFIG_HOME the default lies below HOME all the same.
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(class_of(repo, "xdg.md"), "ignored-global");

  // core.excludesFile replaces the default, with "~" expanded to HOME.
  write_file(home() / "my-excludes", "home.md\n");
  // --global writes the sandbox home's configuration; afterwards xdg.md is untracked, so the
  // setting replaces the default rather than adding to it.
  git(repo, {"config", "--global", "core.excludesFile", "~/my-excludes"});
  EXPECT_EQ(classes_of(repo, {"xdg.md", "home.md"}), (std::vector<std::string>{"untracked", "ignored-global"}));

  // A relative file is found from the top of the work tree, and a missing one holds no patterns.
  write_file(repo / "rel-excludes", "rel.md\n");
  // The repository setting overrides the global one just set.
  git(repo, {"config", "core.excludesFile", "rel-excludes"});
  EXPECT_EQ(classes_of(repo, {"rel.md", "home.md"}), (std::vector<std::string>{"ignored-global", "untracked"}));
  // A missing excludes file yields "untracked" for rel.md rather than "unavailable".
  git(repo, {"config", "core.excludesFile", "no-such-file"});
  EXPECT_EQ(class_of(repo, "rel.md"), "untracked");
}

// *.md ignores every Markdown file, so only index entries can make c.md and n.md tracked.
TEST_F(ClassifyPaths, ConflictedAndIntentToAddEntriesAreTracked) {
  const auto repo = init_repository();
  write_file(repo / ".gitignore", "*.md\n");
  write_file(repo / "c.md", "base\n");
  // The -f is needed because *.md would refuse c.md.
  git(repo, {"add", "-f", "c.md", ".gitignore"});
  git(repo, {"commit", "-q", "-m", "base"});
  git(repo, {"checkout", "-q", "-b", "side"});
  write_file(repo / "c.md", "side\n");
  git(repo, {"commit", "-q", "-am", "side"});
  // Checking out main relies on init_repository starting on a branch of that name.
  git(repo, {"checkout", "-q", "main"});
  write_file(repo / "c.md", "main\n");
  git(repo, {"commit", "-q", "-am", "main"});
  // Both branches changed c.md, so the merge must fail and leave conflict stages instead of a
  // single stage-0 entry.
  EXPECT_NE(run_git(repo, {"merge", "-q", "side"}).status, 0);  // leaves c.md at stages 1 to 3
  write_file(repo / "n.md", "new\n");
  // -N records an intent-to-add entry with no staged content; -f again overrides the *.md pattern.
  git(repo, {"add", "-f", "-N", "n.md"});
  // o.md has no index entry, so the *.md pattern decides it.
  EXPECT_EQ(classes_of(repo, {"c.md", "n.md", "o.md"}),
            (std::vector<std::string>{"tracked", "tracked", "ignored-repository"}));
}

// Each nested .gitignore is a FIFO, a directory or a symlink, so only the root "*.md" applies and
// all three files come back ignored.
TEST_F(ClassifyPaths, GitignoreThatIsNoRegularFileHoldsNoPatterns) {
  const auto repo = init_repository();
  write_file(repo / ".gitignore", "*.md\n");
  write_file(repo / "target", "!*.md\n");
  fs::create_directories(repo / "fifo");
  // ASSERT stops the test if the FIFO cannot be made, since the check below would then test a
  // missing file instead.
  ASSERT_EQ(::mkfifo((repo / "fifo/.gitignore").c_str(), 0600), 0);  // never blocks the read
  fs::create_directories(repo / "dir/.gitignore");
  fs::create_directories(repo / "link");
  // The link target would re-include every .md; the expected "ignored-repository" shows it is
  // never read.
  fs::create_symlink("../target", repo / "link/.gitignore");  // links are not followed in the work tree
  EXPECT_EQ(classes_of(repo, {"fifo/a.md", "dir/a.md", "link/a.md"}),
            (std::vector<std::string>{"ignored-repository", "ignored-repository", "ignored-repository"}));
}

// Each variable would point the search at another repository, index or ceiling if it were
// honoured.
TEST_F(ClassifyPaths, GitEnvironmentDoesNotRedirectTheSearch) {
  const auto repo = init_repository();
  const auto other = init_repository("other");
  write_file(repo / ".ai/a.md", "a\n");
  git(repo, {"add", ".ai/a.md"});
  // Hooks run with these set; the search still starts from the root.
  const std::vector<std::pair<const char*, std::string>> variables = {
      {"GIT_DIR", (other / ".git").string()},
      {"GIT_WORK_TREE", other.string()},
      {"GIT_INDEX_FILE", (scratch() / "no-index").string()},
      {"GIT_CEILING_DIRECTORIES", scratch().string()},
  };
  // The variables are set only around the classification and removed before the check, so a failed
  // expectation leaves none set for later tests.
  for (const auto& [name, value] : variables) ::setenv(name, value.c_str(), 1);
  // The root is repo/.ai, so a.md and b.md resolve below it.
  const auto classes = classes_of(repo / ".ai", {"a.md", "b.md"});
  for (const auto& [name, value] : variables) ::unsetenv(name);
  EXPECT_EQ(classes, (std::vector<std::string>{"tracked", "untracked"}));
}

TEST_F(ClassifyPaths, NothingIsWrittenToTheRepository) {
  const auto repo = init_repository();
  write_file(repo / ".ai/a.md", "a\n");
  git(repo, {"add", ".ai/a.md"});
  // Pairs every path below .git with its modification time and sorts them, so directory order
  // cannot matter and any created, removed or rewritten file changes the result.
  const auto listing = [&] {
    std::vector<std::pair<std::string, fs::file_time_type>> entries;
    for (const auto& e : fs::recursive_directory_iterator(repo / ".git")) {
      entries.emplace_back(e.path().string(), fs::last_write_time(e.path()));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  const auto before = listing();
  EXPECT_EQ(class_of(repo, ".ai/a.md"), "tracked");
  EXPECT_EQ(listing(), before);
}

}  // namespace
}  // namespace vorlen::memory::tracking
