// Our exclude matcher against `git check-ignore -v -n --no-index`: deciding file, line and pattern must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "git_sandbox.hpp"
#include "memory/tracking/helpers/work_tree.hpp"

namespace vorlen::memory::tracking {
namespace {

namespace fs = std::filesystem;
using testing::GitSandbox;
using testing::run_git;
using testing::write_file;

// One path's verdict in check-ignore's terms: "source:line:pattern", "" when no pattern matches.
using Verdicts = std::vector<std::string>;

// Paths go to git's stdin, NUL-terminated because of -z; with -v, -n and -z git answers with four
// NUL-terminated fields per path (source, line, pattern, path), the first three empty when nothing
// matches, and --no-index makes it ignore whether a path is in the index.
Verdicts git_verdicts(const fs::path& repo, const std::vector<std::string>& paths) {
  std::string input;
  for (const auto& p : paths) {
    input += p;
    input.push_back('\0');
  }
  const auto result = run_git(repo, {"check-ignore", "-v", "-n", "-z", "--no-index", "--stdin"}, input);
  // 0: some path matched, 1: none did.
  EXPECT_TRUE(result.status == 0 || result.status == 1) << result.out;
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Splits the output at each NUL; text after the last NUL is dropped.
  for (std::size_t i = 0; i < result.out.size(); ++i) {
    if (result.out[i] == '\0') {
      fields.push_back(result.out.substr(start, i - start));
      start = i + 1;
    }
  }
  Verdicts verdicts;
  // Only whole groups of four are read; each echoed path must equal the input path at that
  // position, so git's answers line up with our order.
  for (std::size_t i = 0; i + 3 < fields.size(); i += 4) {
    EXPECT_EQ(fields[i + 3], paths[verdicts.size()]);
    // An empty source field means no pattern matched, which is recorded as "".
    verdicts.push_back(fields[i].empty() ? std::string() : fields[i] + ":" + fields[i + 1] + ":" + fields[i + 2]);
  }
  EXPECT_EQ(verdicts.size(), paths.size()) << result.out.substr(0, 500);
  return verdicts;
}

// If the work tree cannot be opened the result is empty, which the size checks of the caller turn
// into a failure.
Verdicts our_verdicts(const fs::path& repo, const std::vector<std::string>& paths) {
  Verdicts verdicts;
  auto work_tree = GitWorkTree::open(repo);
  EXPECT_TRUE(work_tree.ok()) << (work_tree.ok() ? "" : work_tree.error());
  if (!work_tree.ok()) return verdicts;
  for (const auto& path : paths) {
    auto decided = work_tree->excludes().deciding_pattern(path);
    // A matching failure becomes text, so it is reported as a disagreement for that path rather
    // than stopping the run.
    if (!decided.ok()) {
      verdicts.push_back("failure: " + decided.error());
      continue;
    }
    const auto& match = decided.value();
    if (!match) {
      verdicts.emplace_back();
      continue;
    }
    std::string source;
    // Each source is written the way check-ignore prints it here: a per-directory file relative to
    // the work tree (such as "sub/.gitignore"), the fixed info/exclude path, or the global file's
    // path as configured.
    switch (match->source) {
      case ExcludeSource::PerDirectory:
        source = match->source_file.lexically_relative(work_tree->work_tree()).string();
        break;
      case ExcludeSource::InfoExclude:
        source = ".git/info/exclude";
        break;
      case ExcludeSource::Global:
        source = match->source_file.string();
        break;
    }
    verdicts.push_back(source + ":" + std::to_string(match->line) + ":" + match->pattern);
  }
  return verdicts;
}

// Control bytes become "\xNN" (a tab becomes "\x09") so names like "\v" and CR-terminated patterns
// stay readable in the report; bytes from 0x80 up pass unchanged.
std::string printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Reports every path where the two disagree; the goal is none.
void expect_same_verdicts(const fs::path& repo, const std::vector<std::string>& paths, const std::string& label) {
  const auto git = git_verdicts(repo, paths);
  const auto ours = our_verdicts(repo, paths);
  ASSERT_EQ(git.size(), paths.size());
  ASSERT_EQ(ours.size(), paths.size());
  std::size_t differences = 0;
  std::ostringstream report;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (git[i] == ours[i]) continue;
    // Every difference is counted, but only the first 20 are spelled out, keeping the failure
    // message bounded.
    if (++differences <= 20) {
      report << "  [" << printable(paths[i]) << "] git: [" << printable(git[i]) << "] ours: [" << printable(ours[i])
             << "]\n";
    }
  }
  EXPECT_EQ(differences, 0u) << label << "\n" << report.str();
}

// Directories and file names that the tricky patterns aim at.
const std::vector<std::string> kDirectories = {
    "a", "a/x", "a/x/y", "ab", "abc", "doc", "doc/x", "logs", "x", "x/logs", "x/y", "sub", "sub/build", "sub/a", "B",
};
const std::vector<std::string> kNames = {
    "foo", "foo ", "foo\\", "#x", "!x", "b", "a.o", "A.O", "b.a", "a.md", "debug.log", "build", "[x]", "]x",
    "-x", "\\x", "x", " x", "Abc", "abc.txt", "z", "\v", "\t", "\xC3\xA9.md", "a b", "y", "a", "logs", "ab",
};

// Every name in every directory (and at the top) where no directory of that name stands.
std::vector<std::string> tricky_paths() {
  // A name is skipped where it would collide with a listed directory: "a" at the top, or "logs"
  // under "x", is already a directory.
  std::set<std::string> directories(kDirectories.begin(), kDirectories.end());
  std::vector<std::string> paths;
  std::vector<std::string> parents = {""};
  parents.insert(parents.end(), kDirectories.begin(), kDirectories.end());
  for (const auto& parent : parents) {
    for (const auto& name : kNames) {
      const std::string path = parent.empty() ? name : parent + "/" + name;
      if (directories.count(path) == 0) paths.push_back(path);
    }
  }
  return paths;
}

class CheckIgnoreDifferential : public GitSandbox {};

// Each entry is a whole .gitignore text, written at the top and again in sub/.
const std::vector<std::string> kTrickyPatterns = {
    "*.o", "!*.o", "*.O", "/build", "build/", "build", "/build/", "doc/*.md", "doc/**/*.md", "**/logs",
    "**/logs/debug.log", "logs/**", "a/**/b", "a**/b", "a/**b", "**", "***", "**/", "*/", "/*", "*", "*\n!*/",
    "?", "??*", "*.[oa]", "[abc]*", "[!abc]*", "[^abc]*", "[a-c]*", "[[:upper:]]*", "[[:digit:][:alpha:]]*",
    "[[:space:]]*", "[[:punct:]]*", "[[:bogus:]]*", "[[:upper:]", "[[:alpha:]-z]*", "[z-a]*", "[]]x", "[!]]x",
    "[a-]x", "[\\]]x", "[!]", "[]", "*[", "ab[", "[", "\\", "\\#x", "#x", "\\!x", "!x", "foo\\ ", "foo ",
    "foo\\\\", "foo\\ \\ ", "\\\\x", " x", "\\ x", "x/", "/x/y", "x/y/", "**/**/b", "a/*/b", "a/*", "a/?",
    "/a/**", "a/**/", "**/b/", "\\a*", "*\\*", "a\\/b", "x/**/", "*/b", "/**/b", "a/x/**/y/", "doc/**",
    "*.md\r\n!a.md\r", "\xEF\xBB\xBF*.md", "*.md\n!a.md\n*.md", "a/\n!a/b", "a\n!a/", "!x\nx", "*\n!b\n!*/",
    "logs/\n!logs/debug.log", "\xC3\xA9*", "[\xC3\xA9]*", "\\x", "[[:cntrl:]]", "[[:blank:]]", "[[:print:]]x",
    "[[:graph:]]", "[[:lower:]]*", "[[:xdigit:]]*", "[[:alnum:]]*", "A*", "*C", "[A-Z]*", "\\A*", "[[:upper:]]b*",
    "a/x/\n!a/x/y", "sub/a/\n!sub/a/b", "/sub/*\n!/sub/a", "b/", "B/", "**/a.md", "**a.md", "a*.md", "*a*b*",
    "***/b", "a/***/b", "**/*", "*/**/*",
};

// The files are created once; for each core.ignorecase value and each pattern text, both
// .gitignore files are rewritten before comparing, so the paths under sub/ are judged by both
// levels at once.
TEST_F(CheckIgnoreDifferential, TrickyPatternTable) {
  const auto repo = init_repository();
  for (const auto& d : kDirectories) fs::create_directories(repo / d);
  const auto paths = tricky_paths();
  for (const auto& p : paths) write_file(repo / p, "");
  for (const bool ignore_case : {false, true}) {
    git(repo, {"config", "core.ignorecase", ignore_case ? "true" : "false"});
    for (const auto& text : kTrickyPatterns) {
      write_file(repo / ".gitignore", text + "\n");
      write_file(repo / "sub/.gitignore", text + "\n");
      expect_same_verdicts(repo, paths,
                           "pattern [" + printable(text) + "], ignorecase " + (ignore_case ? "true" : "false"));
    }
  }
}

// A random pattern from pieces the path names are made of.
std::string random_pattern(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "a", "b", "x", "y", "doc", "logs", "build", "sub", "*", "**", "?", "*.o", "*.md", "[ab]", "[!a]*",
      "[[:alpha:]]", "a*", "*b", "\\x", "foo\\ ", "[a-c]?", "A", "B*", "**/a", "x?",
  };
  // Returns a uniform number from 0 to n - 1; n must be at least 1.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  std::string pattern;
  // Each of a leading "!", a leading "/" and a trailing "/" has a one-in-four chance, and there
  // are one to three segments.
  if (pick(4) == 0) pattern += '!';
  if (pick(4) == 0) pattern += '/';
  const std::size_t segments = 1 + pick(3);
  for (std::size_t i = 0; i < segments; ++i) {
    if (i > 0) pattern += '/';
    std::string piece = pieces[pick(pieces.size())];
    // A lone star would swallow the whole tree and leave little to compare.
    while (segments == 1 && (piece == "*" || piece == "**")) piece = pieces[pick(pieces.size())];
    pattern += piece;
  }
  if (pick(4) == 0) pattern += '/';
  if (pick(10) == 0) pattern += "   ";
  return pattern;
}

// "" is depth 0, "a" is 1 and "a/b" is 2.
std::size_t depth_of(const std::string& directory) {
  return directory.empty() ? 0 : static_cast<std::size_t>(std::count(directory.begin(), directory.end(), '/')) + 1;
}

TEST_F(CheckIgnoreDifferential, GeneratedTreeWithEverySource) {
  const auto repo = init_repository();
  // A fixed seed makes the tree repeat from run to run; the distributions are library-specific, so
  // another standard library may build a different tree.
  std::mt19937 random(20240611);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const std::vector<std::string> directory_names = {"a", "b", "x", "y", "doc", "logs", "build", "sub", "B", "ab"};
  const std::vector<std::string> file_names = {"a", "b", "x", "a.o", "b.md", "A.MD", "foo ", "\\x", "z", "ab", "y.o"};

  // Directories breadth first, up to four levels deep.
  std::vector<std::string> directories = {""};
  // Children are appended to the vector being walked, which makes the order breadth-first;
  // directories at depth 4 get no children, and the size limit is checked only before each parent,
  // so the last parent can push up to ten past 320.
  for (std::size_t i = 0; i < directories.size() && directories.size() < 320; ++i) {
    if (depth_of(directories[i]) >= 4) continue;
    for (const auto& name : directory_names) {
      if (pick(2) != 0) continue;
      directories.push_back(directories[i].empty() ? name : directories[i] + "/" + name);
    }
  }
  const std::set<std::string> directory_set(directories.begin(), directories.end());
  std::vector<std::string> paths;
  for (const auto& directory : directories) {
    fs::create_directories(repo / directory);
    for (const auto& name : file_names) {
      const std::string path = directory.empty() ? name : directory + "/" + name;
      if (directory_set.count(path) == 0) paths.push_back(path);
    }
    // Half of the directories get a .gitignore of one to six lines: a comment, a blank line, a
    // tricky pattern (only at depth 2 or more, otherwise a random one), or a random pattern ending
    // in CRLF one time in eight.
    if (pick(2) == 0) {
      std::string text;
      const std::size_t lines = 1 + pick(6);
      for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t kind = pick(12);
        if (kind == 0) {
          text += "# comment\n";
        } else if (kind == 1) {
          text += "\n";
        } else if (kind == 2 && depth_of(directory) >= 2) {
          text += kTrickyPatterns[pick(kTrickyPatterns.size())] + "\n";
        } else {
          text += random_pattern(random) + (pick(8) == 0 ? "\r\n" : "\n");
        }
      }
      write_file(repo / directory / ".gitignore", text);
      // The .gitignore files are checked as paths too, but are written only here.
      paths.push_back(directory.empty() ? ".gitignore" : directory + "/.gitignore");
    }
  }
  for (const auto& p : paths) {
    // Skips the .gitignore files so their patterns are not overwritten with empty files; the size
    // test keeps substr from starting past the end.
    if (p.size() < 10 || p.substr(p.size() - 10) != ".gitignore") write_file(repo / p, "");
  }
  // The info/exclude file and the global excludes file make all three sources take part, with some
  // lines negating or overlapping the per-directory ones.
  write_file(repo / ".git/info/exclude", "# local\n*.o\n!a.o\nlogs/\nb/x\n");
  const auto global = home() / "global-excludes";
  write_file(global, "*.md\n!b.md\nz\n/ab\n");
  git(repo, {"config", "core.excludesFile", global.string()});
  // A lower bound on the number of paths, so that the random tree is always large enough to be
  // worth comparing.
  ASSERT_GE(paths.size(), 2000u);

  for (const bool ignore_case : {false, true}) {
    git(repo, {"config", "core.ignorecase", ignore_case ? "true" : "false"});
    expect_same_verdicts(repo, paths, std::string("generated tree, ignorecase ") + (ignore_case ? "true" : "false"));
  }
}

}  // namespace
}  // namespace vorlen::memory::tracking
