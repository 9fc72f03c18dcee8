// Path components, joining, root matching, UTF-8 checks and path ordering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facts/snapshot/helpers/matching.hpp"
#include "facts/snapshot/helpers/path_components.hpp"
#include "facts/snapshot/helpers/python_globs.hpp"
#include "facts/snapshot/helpers/repository_paths.hpp"

namespace vorlen::facts::snapshot {
namespace {

using Parts = std::vector<std::string>;

// Copies each component view into an owned string, so results compare directly with the expected
// vectors.
std::vector<std::string> components_of(std::string_view path) {
  std::vector<std::string> out;
  for (auto c : path_components(path)) out.emplace_back(c);
  return out;
}

TEST(PathComponents, NormaliseSeparatorsAndInteriorDotsOnly) {
  struct Case {
    std::string path;
    Parts expected;
  };
  // A leading slash gives its own / component. Repeated separators vanish, and a . vanishes unless
  // it is the first component. Every .. is kept, as a/../b shows.
  const std::vector<Case> cases = {
      {"", {}},
      {"/", {"/"}},
      {"//a///b/", {"/", "a", "b"}},
      {"/a/./b/.", {"/", "a", "b"}},
      {"./a", {".", "a"}},
      {".", {"."}},
      {"a/../b", {"a", "..", "b"}},
      {"/..", {"/", ".."}},
  };
  for (const auto& c : cases) EXPECT_EQ(components_of(c.path), c.expected) << c.path;
}

TEST(JoinPath, AbsoluteNameReplacesAndEmptyNameKeepsSeparator) {
  // An absolute name replaces the base entirely, an empty name leaves a trailing separator, and an
  // empty base yields the name alone.
  EXPECT_EQ(join_path("/r", "a"), "/r/a");
  EXPECT_EQ(join_path("/r/", "a"), "/r/a");
  EXPECT_EQ(join_path("/r", "/x/y"), "/x/y");
  EXPECT_EQ(join_path("/r", ""), "/r/");
  EXPECT_EQ(join_path("", "a"), "a");
}

TEST(RootRelativeParts, ComparesWholeComponentsWithTheRootAsGiven) {
  // Matching is by whole components, so /rx is not under /r. A relative or empty root never
  // matches, even when the path spells the same directory.
  EXPECT_EQ(root_relative_parts("/r", "/r/a/b.py"), (Parts{"a", "b.py"}));
  EXPECT_EQ(root_relative_parts("/r/", "/r//a"), (Parts{"a"}));
  EXPECT_EQ(root_relative_parts("/r", "/r"), Parts{});
  EXPECT_EQ(root_relative_parts("/r", "/rx/a"), std::nullopt);  // not a component prefix
  EXPECT_EQ(root_relative_parts("r", "/r/a"), std::nullopt);    // relative root
  EXPECT_EQ(root_relative_parts("./r", "r/a"), std::nullopt);   // leading "." is kept
  EXPECT_EQ(root_relative_parts("", "/r/a"), std::nullopt);
  EXPECT_EQ(root_relative_parts("/r/a", "/r"), std::nullopt);
}

TEST(RepositoryRelativeValue, JoinsUtf8ComponentsAndRejectsOthers) {
  // The root itself gives ., and doubled separators collapse. Any component that is not valid
  // UTF-8 gives no value.
  EXPECT_EQ(repository_relative_value("/r", "/r"), ".");
  EXPECT_EQ(repository_relative_value("/r", "/r/"), ".");
  EXPECT_EQ(repository_relative_value("/r", "/r/a//b"), "a/b");
  EXPECT_EQ(repository_relative_value("/r", "/r/caf\xc3\xa9"), "caf\xc3\xa9");
  EXPECT_EQ(repository_relative_value("/r", "/r/\xff.py"), std::nullopt);
  EXPECT_EQ(repository_relative_value("/r", "/other"), std::nullopt);
}

TEST(Utf8, StrictDecoding) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"plain", true},
      {"\xc3\xa9", true},
      {"\xe2\x82\xac", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xc0\xaf", false},          // overlong "/"
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xe2\x82", false},          // truncated
      {"\x80", false},              // lone continuation
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_utf8(text), valid) << text;
}

TEST(PathLess, ComponentWiseUnsignedBytes) {
  // Components are compared one at a time, and a is a proper prefix of a-b, so it sorts first; a
  // whole-string comparison would instead compare / with - at that position.
  EXPECT_TRUE(path_less("/r/a/y.py", "/r/a-b/x.py"));  // a string comparison says the opposite
  EXPECT_TRUE(path_less("/r/a", "/r/a/b"));            // a proper prefix first
  EXPECT_FALSE(path_less("/r/a/b", "/r/a"));
  EXPECT_TRUE(path_less("/r/z.py", "/r/\xc3\xa9.py"));  // bytes above 0x7f sort last
  EXPECT_FALSE(path_less("/r/a.py", "/r/a.py"));
}

TEST(IsPythonName, ThreeBytesCaseSensitive) {
  // Only names ending in exactly .py, case-sensitively, qualify; the bare name .py counts.
  EXPECT_TRUE(is_python_name("a.py"));
  EXPECT_TRUE(is_python_name(".py"));
  EXPECT_FALSE(is_python_name("py"));
  EXPECT_FALSE(is_python_name("a.PY"));
  EXPECT_FALSE(is_python_name("a.pyc"));
}

}  // namespace
}  // namespace vorlen::facts::snapshot
