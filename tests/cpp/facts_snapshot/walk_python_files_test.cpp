// The Python file walk: what is found, how it is resolved, and in what order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "facts/snapshot/main/walk_python_files.hpp"
#include "temp_tree.hpp"

namespace vorlen::facts::snapshot {
namespace {

using testing::ScopedCwd;
using testing::TempTree;
using Parts = std::vector<std::string>;

// Keys the walked entries by their reported path. emplace keeps only the first of two equal keys,
// so a path reported twice leaves the map smaller than the input and fails the check below.
std::map<std::string, WalkedEntry> by_path(const std::vector<WalkedEntry>& entries) {
  std::map<std::string, WalkedEntry> out;
  for (const auto& e : entries) out.emplace(e.path, e);
  EXPECT_EQ(out.size(), entries.size()) << "a path was reported twice";
  return out;
}

// With a canonical root, each resolved path equals the reported path and parts is the path split
// below the root. The fixture also shows the suffix match is case-sensitive (upper.PY is left
// out), needs the dot (py is left out), accepts a bare ".py", and both reports and enters a
// directory named pkg.py.
TEST(WalkPythonFiles, CanonicalRootGivesPathsResolvedAndParts) {
  TempTree tree;
  tree.file("a.py");
  tree.file("notes.txt");
  tree.file("sub/b.py");
  tree.file("upper.PY");
  tree.file("py");  // shorter than the suffix
  tree.file(".py");
  tree.file("pkg.py/inner.py");  // a directory named like a file: reported and entered

  const auto found = by_path(walk_python_files(tree.root()));
  const std::map<std::string, Parts> expected = {
      {"a.py", {"a.py"}},
      {"sub/b.py", {"sub", "b.py"}},
      {".py", {".py"}},
      {"pkg.py", {"pkg.py"}},
      {"pkg.py/inner.py", {"pkg.py", "inner.py"}},
  };
  // The exact size also proves that notes.txt, upper.PY and py are absent.
  ASSERT_EQ(found.size(), expected.size());
  for (const auto& [relative, parts] : expected) {
    const auto it = found.find(tree.path(relative));
    ASSERT_NE(it, found.end()) << relative;
    EXPECT_EQ(it->second.resolved, tree.path(relative));
    EXPECT_EQ(it->second.parts, parts);
  }
}

TEST(WalkPythonFiles, RelativeRootKeepsRelativePathsButHasNoParts) {
  TempTree tree;
  tree.file("proj/a.py");
  tree.file("proj/sub/b.py");
  const ScopedCwd cwd(tree.root());
  // The same directory is given in three spellings, and each must give the same two files.
  for (const std::string root : {"proj", "./proj", "proj/"}) {
    const auto found = walk_python_files(root);
    ASSERT_EQ(found.size(), 2u) << root;
    for (const auto& e : found) {
      EXPECT_EQ(e.path.rfind(root, 0), 0u) << e.path;  // the root exactly as given
      // Strips the root and its separator. For "proj" it skips 5 characters, the root plus "/".
      // For "proj/" it also skips 5, because the slash is already part of the root. Either way
      // "proj/sub/b.py" leaves "sub/b.py".
      const std::string relative = e.path.substr(root.size() + (root.back() == '/' ? 0 : 1));
      EXPECT_EQ(e.resolved, tree.path("proj/" + relative));
      EXPECT_EQ(e.parts, std::nullopt);
    }
  }
}

// A link below the root is reported when its own name ends in .py, resolved through its target,
// and never descended into.
TEST(WalkPythonFiles, LinksBelowTheRootAreReportedButNeverEntered) {
  TempTree tree;
  tree.file("outside/far.py");
  tree.file("root/real/a.txt");
  tree.file("root/real/inside.py");
  tree.link("root/to_file.py", "real/a.txt");
  tree.link("root/dangling.py", "missing");
  // This link's name lacks .py, so it is neither reported nor entered, and outside/far.py never
  // shows up.
  tree.link("root/linkdir", "../outside");
  tree.link("root/linkdir.py", "../outside");

  const std::string root = tree.path("root");
  const auto found = by_path(walk_python_files(root));
  ASSERT_EQ(found.size(), 4u);  // real/inside.py and the three links named .py
  EXPECT_EQ(found.at(root + "/to_file.py").resolved, root + "/real/a.txt");
  EXPECT_EQ(found.at(root + "/to_file.py").parts, (Parts{"real", "a.txt"}));
  EXPECT_EQ(found.at(root + "/dangling.py").resolved, std::nullopt);
  EXPECT_EQ(found.at(root + "/dangling.py").parts, std::nullopt);
  EXPECT_EQ(found.at(root + "/linkdir.py").resolved, tree.path("outside"));
  // The target lies outside the root, so there are no parts, even though resolution succeeded.
  EXPECT_EQ(found.at(root + "/linkdir.py").parts, std::nullopt);  // outside the root
  EXPECT_TRUE(found.contains(root + "/real/inside.py"));
}

TEST(WalkPythonFiles, LinkedRootIsFollowedButItsTextGivesNoParts) {
  TempTree tree;
  tree.file("real/a.py");
  tree.file("real/sub/b.py");
  const auto linked = tree.link("alias", "real");

  const auto found = by_path(walk_python_files(linked));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found.at(linked + "/sub/b.py").resolved, tree.path("real/sub/b.py"));
  // The files resolve inside real, but the root text passes through a link, so no parts are
  // computed against it.
  EXPECT_EQ(found.at(linked + "/sub/b.py").parts, std::nullopt);
  // The canonical root itself gives parts again.
  EXPECT_EQ(by_path(walk_python_files(tree.path("real"))).at(tree.path("real/sub/b.py")).parts,
            (Parts{"sub", "b.py"}));
}

// The vector overload returns one list per root, in the same order as the roots.
TEST(WalkPythonFiles, RootsThatCannotBeWalkedGiveEmptyLists) {
  TempTree tree;
  const auto file = tree.file("lone.py");
  tree.file("dir/a.py");
  tree.fifo("pipe");
  tree.link("dangling", "missing");
  const std::vector<std::string> roots = {
      file,                // the root itself is never reported
      tree.path("missing"),
      tree.path("pipe"),   // no hang on a FIFO
      "/dev/null",
      tree.path("dangling"),
      "",
      tree.path("dir") + std::string("\0/x", 3),  // never truncated to the real directory
      tree.path("dir"),
  };
  const auto walks = walk_python_files(roots);
  ASSERT_EQ(walks.size(), roots.size());
  // Every root except the last must give nothing; only the real directory yields its a.py.
  for (std::size_t i = 0; i + 1 < roots.size(); ++i) EXPECT_TRUE(walks[i].empty()) << i;
  EXPECT_EQ(walks.back().size(), 1u);
}

TEST(WalkPythonFiles, DeepTreeIsWalkedWithoutLimit) {
  TempTree tree;
  std::string relative;
  Parts parts;
  // 400 levels build an 800-character prefix of "d/" and a parts list of 400 "d" entries before
  // the file name.
  for (int depth = 0; depth < 400; ++depth) {
    relative += "d/";
    parts.emplace_back("d");
  }
  tree.file(relative + "deep.py");
  parts.emplace_back("deep.py");

  const auto found = walk_python_files(tree.root());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, tree.path(relative + "deep.py"));
  EXPECT_EQ(found[0].parts, parts);
}

// Depth-first pre-order with each directory's entries in listing order, built
// from libstdc++'s own directory iteration.
std::vector<std::string> expected_preorder(const std::string& root) {
  std::vector<std::string> order;
  // An explicit stack of (directory, its names) plus a parallel vector of next-name indexes
  // replaces recursion, so depth has no effect on the call stack.
  std::vector<std::pair<std::string, std::vector<std::string>>> stack;
  stack.emplace_back(root, testing::listing_order(root));
  std::vector<std::size_t> next{0};
  while (!stack.empty()) {
    auto& [dir, names] = stack.back();
    if (next.back() == names.size()) {
      stack.pop_back();
      next.pop_back();
      continue;
    }
    // The path is copied before any push. emplace_back below may reallocate the stack and
    // invalidate the dir and names references, and neither is used after that.
    const std::string path = dir + "/" + names[next.back()++];
    order.push_back(path);
    // symlink_status does not follow links, so a link to a directory is listed but never entered,
    // as in the walk itself.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
      auto children = testing::listing_order(path);
      stack.emplace_back(path, std::move(children));
      next.push_back(0);
    }
  }
  return order;
}

// The walk's order must equal a pre-order built independently from the raw directory listing.
// Sorting by name would not pass unless the file system happens to list names sorted.
TEST(WalkPythonFiles, DepthFirstInListingOrder) {
  TempTree tree;
  // Every name ends in .py, directories too, so every entry is reported.
  for (const char* dir : {"m.py", "a.py", "z.py", "a.py/q.py", "a.py/b.py", "a.py/q.py/r.py"}) {
    tree.dir(dir);
  }
  for (const char* file : {"1.py", "m.py/2.py", "a.py/3.py", "a.py/q.py/4.py", "a.py/q.py/r.py/5.py",
                           "a.py/b.py/6.py", "z.py/7.py", "8.py"}) {
    tree.file(file);
  }
  std::vector<std::string> paths;
  for (const auto& e : walk_python_files(tree.root())) paths.push_back(e.path);
  EXPECT_EQ(paths, expected_preorder(tree.root()));
}

}  // namespace
}  // namespace vorlen::facts::snapshot
