// The include paths of a configuration text, against what git config itself reads from the same file.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "git_sandbox.hpp"
#include "memory/tracking/helpers/config_includes.hpp"

namespace vorlen::memory::tracking {
namespace {

using testing::GitSandbox;
using testing::run_git;
using testing::write_file;

using Paths = std::vector<std::string>;

// Compares config_include_paths with what git config reads from the same text.
class ConfigIncludes : public GitSandbox {
 protected:
  // The exit status of `git config` on `text` and the include values it
  // reports, valueless and empty ones left out.
  std::pair<int, Paths> git_reading(std::string_view text) {
    // A single file in the scratch folder, rewritten on every call.
    const auto file = scratch() / "config";
    write_file(file, text);
    // With --null each entry is the key, a newline, then the value, ended by NUL; a valueless key
    // has no newline. The regex matches include.path and any includeif.<condition>.path.
    const auto result = run_git(scratch(), {"config", "--file", file.string(), "--null", "--get-regexp",
                                            "^include\\.path$|^includeif\\..*\\.path$"});
    Paths paths;
    std::string_view out = result.out;
    while (!out.empty()) {
      const std::size_t end = out.find('\0');
      const std::string_view entry = out.substr(0, end);
      // A final entry without a trailing NUL is consumed whole, ending the loop.
      out.remove_prefix(end == std::string_view::npos ? out.size() : end + 1);
      const std::size_t newline = entry.find('\n');
      // Skips entries with no newline (valueless) and those with nothing after it (empty value),
      // matching what config_include_paths leaves out.
      if (newline != std::string_view::npos && newline + 1 < entry.size()) {
        paths.emplace_back(entry.substr(newline + 1));
      }
    }
    return {result.status, paths};
  }
};

TEST_F(ConfigIncludes, ReadsTheValuesGitReads) {
  const std::vector<std::pair<std::string, Paths>> cases = {
      {"[include]\n\tpath = a\n", {"a"}},
      {"[Include]\n\tPATH = b ; comment\n", {"b"}},
      {"[include] path = one # comment\n", {"one"}},
      {"[includeIf \"gitdir:~/w/\"]\n\tpath = \"q \\\" r\"\\\n s\n", {"q \" r s"}},
      {"[includeIf \"gitdir:a\\\"b\"]\npath = e\n", {"e"}},
      {"[includeif.old]path=old\n", {"old"}},
      {"[include]\n\tpath\n\tpath =\n\tpath = \"\"\n", {}},
      {"[core]\n\tpath = x\n[include.x]\n\tpath = y\n[includeIf]\n\tpath = z\n[includeIf \"\"]\n\tpath = w\n", {"w"}},
      {"[include]\r\n\tpath = crlf\r\n", {"crlf"}},
      {"\xEF\xBB\xBF[include]\npath = bom\n", {"bom"}},
      {"[include]\n\tpath = a\\tb\\\\c\\\"d\\n\n", {"a\tb\\c\"d\n"}},
      {"[include]\npath = 1\n[includeIf \"onbranch:x\"]\npath = 2\n[include]\npath = 3\n", {"1", "2", "3"}},
      {"[include]\npath =  a  b  \npath = \"a \"\npath = \"a#b\" \" c\"\n", {"a  b", "a ", "a#b  c"}},
      {"# [include]\n; path = x\n[include]\n  # path = y\npath = z\n", {"z"}},
      {"[include]\npath = end", {"end"}},
  };
  // Every case is checked twice: the function must return the expected paths, and git must read
  // the same paths from the same text.
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(config_include_paths(text), expected) << text;
    const auto [status, paths] = git_reading(text);
    // Status 128 is git's fatal exit; any other status means the file parsed.
    EXPECT_NE(status, 128) << text;  // git accepts the file
    EXPECT_EQ(paths, expected) << text;
  }
}

// Each text has a broken line after a good one; the function keeps the values before it, while git
// refuses the whole file.
TEST_F(ConfigIncludes, ALineGitRejectsEndsTheScan) {
  const std::vector<std::pair<std::string, Paths>> cases = {
      {"[include]\npath = a\n[bad\npath = b\n", {"a"}},
      {"[include]\npath = a\n[include x]\npath = b\n", {"a"}},
      {"[include]\npath = a\npath = \"open\npath = b\n", {"a"}},
      {"[include]\npath = a\npath = bad\\escape\npath = b\n", {"a"}},
      {"[include]\npath = a\n9key = x\npath = b\n", {"a"}},
      {"[include]\npath = a\npath # no value\npath = b\n", {"a"}},
      {"\xEF[include]\npath = a\n", {}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(config_include_paths(text), expected) << text;
    EXPECT_EQ(git_reading(text).first, 128) << text;  // git refuses the file
  }
}

}  // namespace
}  // namespace vorlen::memory::tracking
