// Repository stat, context and glob questions below a root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facts/snapshot/helpers/python_globs.hpp"
#include "facts/snapshot/helpers/repository_paths.hpp"
#include "facts/snapshot/main/observe_python_globs.hpp"
#include "facts/snapshot/main/observe_repository_contexts.hpp"
#include "facts/snapshot/main/observe_repository_stats.hpp"
#include "support/sha256.hpp"
#include "temp_tree.hpp"

namespace vorlen::facts::snapshot {
namespace {

using testing::ScopedCwd;
using testing::TempTree;
using Texts = std::vector<std::string>;

// Each wrapper builds one query of its kind and passes it to observe_query, which gives no answer
// when the query cannot be placed below the root.
std::optional<RepositoryStatAnswer> stat(const std::string& root, const std::string& path, StatKind kind) {
  return observe_query(root, RepositoryStatQuery{path, kind});
}

std::optional<RepositoryContextAnswer> context(const std::string& root, const std::string& path,
                                               ContextKind kind) {
  return observe_query(root, RepositoryContextQuery{path, kind});
}

std::optional<RepositoryPythonGlobAnswer> glob(const std::string& root, const std::string& path, bool recursive) {
  return observe_query(root, RepositoryPythonGlobQuery{path, recursive});
}

TEST(ResolveAllowMissing, MissingNamesAreKeptDanglingLinksAreNot) {
  TempTree tree;
  tree.file("f.txt");
  tree.dir("d");
  tree.link("dangling", "nowhere");
  tree.link("to_d", "d");
  // A missing tail is appended unchanged below the deepest existing part, even below a regular
  // file, as f.txt/x shows.
  EXPECT_EQ(resolve_allow_missing(tree.path("d/x/y.py")), tree.path("d/x/y.py"));
  // Links in the existing part are resolved, so to_d/x becomes d/x.
  EXPECT_EQ(resolve_allow_missing(tree.path("to_d/x")), tree.path("d/x"));
  EXPECT_EQ(resolve_allow_missing(tree.path("f.txt/x")), tree.path("f.txt/x"));
  // . components and trailing separators are dropped, and .. is applied against the resolved part.
  EXPECT_EQ(resolve_allow_missing(tree.path("d/./x/")), tree.path("d/x"));
  EXPECT_EQ(resolve_allow_missing(tree.path("d/../f.txt")), tree.path("f.txt"));
  // A dangling link gives no result, on its own or with more components after it.
  EXPECT_EQ(resolve_allow_missing(tree.path("dangling")), std::nullopt);
  EXPECT_EQ(resolve_allow_missing(tree.path("dangling/x")), std::nullopt);
  // A .. that follows a missing component gives no result, because it cannot be applied to a name
  // that does not exist.
  EXPECT_EQ(resolve_allow_missing(tree.path("missing/../x")), std::nullopt);  // ".." never re-appended
  // An embedded NUL byte makes the path unresolvable; it is not cut short at the NUL.
  EXPECT_EQ(resolve_allow_missing(tree.path("d") + std::string("\0x", 2)), std::nullopt);
  const ScopedCwd cwd(tree.root());
  // Relative paths resolve against the current directory, which ScopedCwd sets to the tree root
  // here.
  EXPECT_EQ(resolve_allow_missing("d/new"), tree.path("d/new"));
  EXPECT_EQ(resolve_allow_missing("missing"), std::nullopt);  // nothing left that exists
}

TEST(ObserveRepositoryStats, KindsAndRelativePaths) {
  TempTree tree;
  const auto& root = tree.root();
  tree.file("pkg/mod.py");
  tree.file("f.txt");
  tree.fifo("pipe");
  tree.link("dangling", "nowhere");
  tree.link("alias.py", "pkg/mod.py");
  tree.link("escape", "/tmp");

  struct Case {
    std::string path;
    StatKind kind;
    std::optional<std::string> relative;  // none: no answer
    bool value;
  };
  // relative is the path the answer reports, and an empty relative means the query is refused.
  // Paths may be relative to the root or absolute inside it, and both the empty path and the root
  // map to . (dot). Queries that leave the root are refused, whether through .., an absolute path
  // elsewhere, or a link to /tmp; so are dangling links, names that are not UTF-8, and names
  // holding a NUL. A FIFO exists but is not a file, and f.txt/x is answered as missing.
  const std::vector<Case> cases = {
      {"pkg/mod.py", StatKind::is_file, "pkg/mod.py", true},
      {"pkg/mod.py", StatKind::is_dir, "pkg/mod.py", false},
      {"pkg/mod.py", StatKind::exists, "pkg/mod.py", true},
      {"pkg", StatKind::is_dir, "pkg", true},
      {"pkg/missing.py", StatKind::exists, "pkg/missing.py", false},
      {"f.txt/x", StatKind::exists, "f.txt/x", false},
      {"", StatKind::is_dir, ".", true},
      {root, StatKind::is_dir, ".", true},
      {root + "/pkg/mod.py", StatKind::is_file, "pkg/mod.py", true},
      {"./pkg//mod.py", StatKind::is_file, "pkg/mod.py", true},
      {"alias.py", StatKind::is_file, "pkg/mod.py", true},  // named by its canonical target
      {"pipe", StatKind::exists, "pipe", true},
      {"pipe", StatKind::is_file, "pipe", false},
      {"../x", StatKind::exists, std::nullopt, false},
      {"pkg/../../x", StatKind::exists, std::nullopt, false},
      {"/etc/passwd", StatKind::exists, std::nullopt, false},
      {"escape", StatKind::exists, std::nullopt, false},
      {"dangling", StatKind::exists, std::nullopt, false},
      {"\xff.py", StatKind::exists, std::nullopt, false},
      {std::string("pkg\0/mod.py", 11), StatKind::exists, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto answer = stat(root, c.path, c.kind);
    if (!c.relative) {
      EXPECT_EQ(answer.has_value(), false) << c.path;
      continue;
    }
    ASSERT_TRUE(answer.has_value()) << c.path;
    EXPECT_EQ(answer->relative_path, *c.relative) << c.path;
    EXPECT_EQ(answer->value, c.value) << c.path;
  }
}

TEST(ObserveRepositoryStats, BatchKeepsSlotsAndUnknownQueriesStayEmpty) {
  TempTree tree;
  tree.file("a.py");
  // Answers keep one slot per query. A null query and an escaping path stay empty, while a missing
  // file inside the root is answered with false.
  const std::vector<std::optional<RepositoryStatQuery>> queries = {
      RepositoryStatQuery{"a.py", StatKind::is_file},
      std::nullopt,
      RepositoryStatQuery{"../a.py", StatKind::exists},
      RepositoryStatQuery{"b.py", StatKind::exists},
  };
  const auto answers = observe_repository_stats(tree.root(), queries);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0]->relative_path, "a.py");
  EXPECT_TRUE(answers[0]->value);
  EXPECT_FALSE(answers[1].has_value());
  EXPECT_FALSE(answers[2].has_value());
  EXPECT_EQ(answers[3]->relative_path, "b.py");
  EXPECT_FALSE(answers[3]->value);
}

TEST(RepositoryQueries, RootsNotGivenCanonicallyAnswerNothing) {
  TempTree tree;
  tree.file("repo/a.py");
  const auto linked = tree.link("alias", "repo");
  const std::string with_nul = tree.path("repo") + std::string("\0/x", 3);
  // Roots given through a link, with an embedded NUL, or with a .. component are refused for every
  // query kind, whether the path is relative or absolute.
  for (const std::string& root : {linked, with_nul, tree.path("repo/../repo")}) {
    EXPECT_FALSE(stat(root, "a.py", StatKind::exists).has_value()) << root;
    EXPECT_FALSE(stat(root, tree.path("repo/a.py"), StatKind::exists).has_value()) << root;
    EXPECT_FALSE(context(root, "", ContextKind::directory_entries).has_value()) << root;
    EXPECT_FALSE(glob(root, "", true).has_value()) << root;
  }
  const ScopedCwd cwd(tree.root());
  // Relative roots answer nothing as well, even though the current directory makes them name the
  // same tree.
  EXPECT_FALSE(stat("repo", "a.py", StatKind::exists).has_value());
  EXPECT_FALSE(stat("", "repo/a.py", StatKind::exists).has_value());
  // Given canonically, the same tree answers.
  EXPECT_TRUE(stat(tree.path("repo"), "a.py", StatKind::exists)->value);
}

// A root that does not exist yet resolves like any missing path: its queries
// are placed below it and answer as missing, not as unanswerable.
TEST(RepositoryQueries, MissingRootAnswersAsMissing) {
  TempTree tree;
  const auto root = tree.path("not/yet");
  const auto answer = stat(root, "x.py", StatKind::exists);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->relative_path, "x.py");
  EXPECT_FALSE(answer->value);
  const auto files = glob(root, "", true);
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(files->relative_path, ".");
  EXPECT_TRUE(files->python_paths.empty());
  // Unlike stat and glob, a directory-entries query on a missing directory still has no answer.
  EXPECT_FALSE(context(root, "", ContextKind::directory_entries).has_value());
}

TEST(ObserveRepositoryContexts, SourceDigestsOnlyRegularFiles) {
  TempTree tree;
  const auto& root = tree.root();
  tree.file("a.py", "import os\n");
  tree.dir("pkg");
  tree.fifo("pipe");
  tree.link("alias.py", "a.py");

  // A source context for a regular file carries the SHA-256 hex digest of its content and no
  // entries.
  const auto file = context(root, "a.py", ContextKind::source);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->relative_path, "a.py");
  EXPECT_EQ(file->digest, support::sha256_hex("import os\n"));
  EXPECT_TRUE(file->entries.empty());

  // A link is reported under its target's path.
  EXPECT_EQ(context(root, "alias.py", ContextKind::source)->relative_path, "a.py");
  // A directory, a FIFO and a missing file are each still answered with their path, but with no
  // digest.
  for (const char* unreadable : {"pkg", "pipe", "missing.py"}) {
    const auto answer = context(root, unreadable, ContextKind::source);
    ASSERT_TRUE(answer.has_value()) << unreadable;
    EXPECT_EQ(answer->relative_path, unreadable);
    EXPECT_EQ(answer->digest, std::nullopt) << unreadable;
    EXPECT_TRUE(answer->entries.empty());
  }
}

TEST(ObserveRepositoryContexts, DirectoryEntriesInListingOrder) {
  TempTree tree;
  const auto& root = tree.root();
  tree.file("d/.hidden");
  tree.file("d/x.py");
  tree.dir("d/sub");
  tree.link("d/link", "../outside-anything");
  tree.dir("empty");
  tree.file("bad/\xff.txt");

  const auto answer = context(root, "d", ContextKind::directory_entries);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->digest, std::nullopt);
  Texts expected;
  // The expected order comes from the same listing helper, so the test fixes no particular order.
  // The hidden file, the file, the subdirectory and the link make four entries, each prefixed with
  // d/.
  for (const auto& name : testing::listing_order(tree.path("d"))) expected.push_back("d/" + name);
  EXPECT_EQ(answer->entries, expected);
  EXPECT_EQ(expected.size(), 4u);

  const auto empty = context(root, "empty", ContextKind::directory_entries);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->relative_path, "empty");
  EXPECT_TRUE(empty->entries.empty());

  // A missing path, a regular file, and a directory holding a name that is not UTF-8 give no
  // answer; the empty path names the root.
  EXPECT_FALSE(context(root, "missing", ContextKind::directory_entries).has_value());
  EXPECT_FALSE(context(root, "d/x.py", ContextKind::directory_entries).has_value());
  EXPECT_FALSE(context(root, "bad", ContextKind::directory_entries).has_value());  // a name not UTF-8
  EXPECT_EQ(context(root, "", ContextKind::directory_entries)->relative_path, ".");
}

TEST(ObserveRepositoryContexts, PythonAnchorRules) {
  TempTree tree;
  const auto& root = tree.root();
  tree.file("pkg/__init__.py");
  tree.file("pkg/a.py");
  tree.file("loose/b.py");
  tree.file("loose/a.py");
  tree.file("loose/sub/0.py");
  tree.file("nested/a-b/x.py");  // string order would pick this one
  tree.file("nested/a/y.py");
  tree.file("plain/notes.txt");
  tree.file("plain/deeper/README");
  tree.file("linked/real.py");
  tree.link("linked/__init__.py", "real.py");  // followed: a regular file
  tree.dir("dirinit/__init__.py");             // not a regular file, but named like one
  tree.file("dirinit/z.py");

  struct Case {
    std::string directory;
    Texts entries;
  };
  // A regular __init__.py wins outright, and a link to a regular file counts as one. Otherwise the
  // smallest Python-named path in component order is chosen: loose/a.py before b.py and sub/0.py,
  // and nested/a/y.py before nested/a-b/x.py. A directory named __init__.py still counts as
  // Python-named. Plain and missing directories answer with no entries.
  const std::vector<Case> cases = {
      {"pkg", {"pkg/__init__.py"}},
      {"loose", {"loose/a.py"}},
      {"nested", {"nested/a/y.py"}},
      {"plain", {}},
      {"missing", {}},
      {"linked", {"linked/__init__.py"}},
      {"dirinit", {"dirinit/__init__.py"}},  // the smallest Python-named entry
  };
  for (const auto& c : cases) {
    const auto answer = context(root, c.directory, ContextKind::python_anchor);
    ASSERT_TRUE(answer.has_value()) << c.directory;
    EXPECT_EQ(answer->relative_path, c.directory);
    EXPECT_EQ(answer->digest, std::nullopt);
    EXPECT_EQ(answer->entries, c.entries) << c.directory;
  }
}

// For R holding A (holding A1, which holds A1x, and A2) and B (holding B1):
// R, A, B, A1, A2, A1x, B1, each level in listing order.
TEST(DirectoryPaths, SiblingsTogetherBeforeDeeperLevels) {
  TempTree tree;
  for (const char* d : {"R/A/A1/A1x", "R/A/A2", "R/B/B1"}) tree.dir(d);
  tree.file("R/file.py");
  // The link to A must not appear: the children helper keeps only real directories by using
  // symlink_status, and the seven expected paths check this.
  tree.link("R/linkdir", "A");

  const std::string r = tree.path("R");
  // Lists the non-link subdirectories of dir in listing order; levels are then appended one at a
  // time, which builds the breadth-first expectation.
  auto children = [](const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& name : testing::listing_order(dir)) {
      const auto path = dir + "/" + name;
      if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) out.push_back(path);
    }
    return out;
  };
  std::vector<std::string> expected{r};
  const auto top = children(r);  // A and B, in listing order
  expected.insert(expected.end(), top.begin(), top.end());
  for (const auto& t : top) {
    const auto second = children(t);
    expected.insert(expected.end(), second.begin(), second.end());
    for (const auto& s : second) {
      const auto third = children(s);
      expected.insert(expected.end(), third.begin(), third.end());
    }
  }
  EXPECT_EQ(directory_paths(r), expected);
  EXPECT_EQ(expected.size(), 7u);
  // A missing start directory yields only itself.
  EXPECT_EQ(directory_paths(tree.path("missing")), std::vector<std::string>{tree.path("missing")});
}

TEST(ObservePythonGlobs, OwnEntriesOrWholeSubtree) {
  TempTree tree;
  const auto& root = tree.root();
  tree.file("src/a.py");
  tree.file("src/UPPER.PY");
  tree.file("src/notes.txt");
  tree.file("src/pkg/b.py");
  tree.file("src/pkg/deep/c.py");
  tree.file("src/dir.py/d.py");
  tree.file("elsewhere/e.py");
  tree.link("src/linked", "../elsewhere");

  // A non-recursive glob lists the directory's own entries whose names end in .py. UPPER.PY and
  // notes.txt are left out, and the directory dir.py is included.
  const auto flat = glob(root, "src", false);
  ASSERT_TRUE(flat.has_value());
  EXPECT_EQ(flat->relative_path, "src");
  Texts flat_expected;
  for (const auto& name : testing::listing_order(tree.path("src"))) {
    if (is_python_name(name)) flat_expected.push_back("src/" + name);
  }
  EXPECT_EQ(flat->python_paths, flat_expected);  // a.py and the directory dir.py

  const auto deep = glob(root, "src", true);
  ASSERT_TRUE(deep.has_value());
  Texts deep_expected;
  // A recursive glob walks directories in directory_paths order and each directory in listing
  // order. The link src/linked is not followed, so elsewhere/e.py never appears.
  for (const auto& dir : directory_paths(tree.path("src"))) {
    for (const auto& name : testing::listing_order(dir)) {
      if (is_python_name(name)) deep_expected.push_back(dir.substr(root.size() + 1) + "/" + name);
    }
  }
  EXPECT_EQ(deep->python_paths, deep_expected);
  EXPECT_EQ(deep->python_paths.size(), 5u);  // a, dir.py, b, d, c: nothing through the link

  // A missing directory gives an empty answer, while a path leaving the root gives none.
  const auto missing = glob(root, "missing", true);
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->python_paths.empty());
  EXPECT_FALSE(glob(root, "../", false).has_value());

  tree.file("bad/\xff.py");
  // One name that is not UTF-8 in a scanned directory empties the whole answer; the batch keeps
  // that as an empty slot next to a normal answer.
  EXPECT_FALSE(glob(root, "bad", false).has_value());
  const std::vector<RepositoryPythonGlobQuery> batch = {{"bad", true}, {"src/pkg", false}};
  const auto answers = observe_repository_python_globs(root, batch);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[0].has_value());
  EXPECT_EQ(answers[1]->python_paths, Texts{"src/pkg/b.py"});
}

TEST(RepositoryQueries, DeepTreeGlobsAndAnchor) {
  TempTree tree;
  std::string relative = "top";
  // 300 nested directories: the glob and anchor walks must both reach a leaf this deep.
  for (int depth = 0; depth < 300; ++depth) relative += "/d";
  tree.file(relative + "/leaf.py");
  const auto deep = glob(tree.root(), "top", true);
  ASSERT_TRUE(deep.has_value());
  EXPECT_EQ(deep->python_paths, Texts{relative + "/leaf.py"});
  EXPECT_EQ(context(tree.root(), "top", ContextKind::python_anchor)->entries, Texts{relative + "/leaf.py"});
}

TEST(KindTexts, MatchExactly) {
  EXPECT_EQ(parse_stat_kind("exists"), StatKind::exists);
  EXPECT_EQ(parse_stat_kind("is_file"), StatKind::is_file);
  EXPECT_EQ(parse_stat_kind("is_dir"), StatKind::is_dir);
  // Kind texts match exactly, so different case, another kind family's name, or a trailing NUL
  // gives nullopt.
  EXPECT_EQ(parse_stat_kind("Exists"), std::nullopt);
  EXPECT_EQ(parse_stat_kind("source"), std::nullopt);
  EXPECT_EQ(parse_context_kind("source"), ContextKind::source);
  EXPECT_EQ(parse_context_kind("directory_entries"), ContextKind::directory_entries);
  EXPECT_EQ(parse_context_kind("python_anchor"), ContextKind::python_anchor);
  EXPECT_EQ(parse_context_kind("is_dir"), std::nullopt);
  EXPECT_EQ(parse_context_kind(std::string_view("source\0", 7)), std::nullopt);
}

}  // namespace
}  // namespace vorlen::facts::snapshot
