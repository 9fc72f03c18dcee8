// Git's exclude pattern syntax and its basename, pathname and literal-prefix matching.
#include "memory/tracking/helpers/patterns.hpp"

#include "memory/tracking/helpers/wildmatch.hpp"

namespace vorlen::memory::tracking {
namespace {

// The backslash counts too, so an escaped character ends the literal prefix and the matching goes
// to wildmatch.
bool is_glob_special(char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

// Length of the leading run free of glob characters: "foo*.c" gives 3, and "*.o" gives 0.
std::size_t simple_length(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && !is_glob_special(s[n])) ++n;
  return n;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Lengths are compared first; under ignore_case only ASCII letters are folded.
bool same_text(std::string_view a, std::string_view b, bool ignore_case) {
  if (a.size() != b.size()) return false;
  if (!ignore_case) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Spaces at the end go unless the first of them is escaped by a backslash.
std::string_view trim_trailing_spaces(std::string_view line) {
  std::size_t last_space = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ') {
      if (last_space == std::string_view::npos) last_space = i;
    } else if (c == '\\') {
      ++i;
      // A backslash as the last character returns the line whole, so "a \" keeps its space.
      if (i == line.size()) return line;
      last_space = std::string_view::npos;
    } else {
      last_space = std::string_view::npos;
    }
  }
  return last_space == std::string_view::npos ? line : line.substr(0, last_space);
}

// For "*.o", simple_length(".o") is 2, which equals 3 - 1, so star_then_literal is set. A lone "*"
// also qualifies with an empty tail. For "*.o/" the test runs on ".o/" (3 = 3) before the "/" is
// removed.
ExcludePattern make_pattern(std::string_view text, std::uint32_t line) {
  ExcludePattern pattern;
  pattern.line = line;
  if (!text.empty() && text.front() == '!') {
    pattern.negated = true;
    text.remove_prefix(1);
  }
  // The end-with test looks at the text before the trailing "/" goes, as Git's does.
  pattern.star_then_literal = !text.empty() && text.front() == '*' &&
                              simple_length(text.substr(1)) == text.size() - 1;
  if (!text.empty() && text.back() == '/') {
    pattern.directory_only = true;
    text.remove_suffix(1);
  }
  // Checked after the trailing "/" is removed, so "doc/" matches by basename but "/doc" and "a/b"
  // match by path.
  pattern.basename_only = text.find('/') == std::string_view::npos;
  pattern.literal_prefix = simple_length(text);
  pattern.body = std::string(text);
  return pattern;
}

bool match_basename(const ExcludePattern& pattern, std::string_view basename, bool ignore_case) {
  const std::string_view body = pattern.body;
  // An entirely literal body is compared whole with the basename.
  if (pattern.literal_prefix == body.size()) return same_text(body, basename, ignore_case);
  if (pattern.star_then_literal) {
    // Only the end of the basename is compared: "*.o" against "main.o" compares ".o" with the last
    // two characters.
    const std::string_view tail = body.substr(1);
    return tail.size() <= basename.size() &&
           same_text(tail, basename.substr(basename.size() - tail.size()), ignore_case);
  }
  return wildmatch(body, basename, ignore_case ? kWildmatchCasefold : 0);
}

// `base` is the list's directory without its trailing "/".
bool match_pathname(const ExcludePattern& pattern, std::string_view path, std::string_view base, bool ignore_case) {
  std::string_view body = pattern.body;
  std::size_t prefix = pattern.literal_prefix;
  // A leading "/" only anchors the pattern at the list's base. It is part of the literal prefix,
  // so the prefix is at least 1 here and dropping it cannot underflow.
  if (!body.empty() && body.front() == '/') {
    body.remove_prefix(1);
    --prefix;
  }
  // The path must be the base plus "/" plus at least one character: with base "src", "src/a.c"
  // gives name "a.c", while "srcx/a" fails on the character after "src". An empty base accepts any
  // non-empty path.
  if (path.size() < base.size() + 1 || (!base.empty() && path[base.size()] != '/') ||
      !same_text(path.substr(0, base.size()), base, ignore_case)) {
    return false;
  }
  std::string_view name = base.empty() ? path : path.substr(base.size() + 1);
  if (prefix > 0) {
    // Git compares the literal prefix on its own and matches only the rest
    // with wildmatch, which makes a "**" right after the prefix a full "**".
    if (prefix > name.size()) return false;
    if (!same_text(body.substr(0, prefix), name.substr(0, prefix), ignore_case)) return false;
    body.remove_prefix(prefix);
    name.remove_prefix(prefix);
    // An entirely literal pattern that equals the name matches without calling wildmatch.
    if (body.empty() && name.empty()) return true;
  }
  // The pathname flag keeps "*", "?" and brackets from matching "/".
  return wildmatch(body, name, kWildmatchPathname | (ignore_case ? kWildmatchCasefold : 0));
}

}  // namespace

std::vector<ExcludePattern> parse_exclude_patterns(std::string_view text) {
  std::vector<ExcludePattern> patterns;
  // A UTF-8 byte-order mark is skipped only at the very start of the text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::uint32_t line_number = 1;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Skipped lines still advance line_number, so every pattern keeps its line in the file.
    if (!line.empty() && line.front() != '#') {
      // The carriage return is dropped after the "#" test, so a comment line ending in "\r" is
      // still skipped.
      if (line.back() == '\r') line.remove_suffix(1);
      // Git holds each line as a C string.
      line = line.substr(0, line.find('\0'));
      patterns.push_back(make_pattern(trim_trailing_spaces(line), line_number));
    }
    ++line_number;
    // Moving past the newline ends the loop at a final "\n" without adding an empty line, and a
    // last line without "\n" ends at text.size().
    start = end + 1;
  }
  return patterns;
}

const ExcludePattern* last_matching_pattern(const PatternList& list, std::string_view path, bool is_directory,
                                            bool ignore_case) {
  const auto slash = path.rfind('/');
  const std::string_view basename = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string_view base = list.base;
  // The stored base ends in "/", and match_pathname wants it without: "src/" becomes "src".
  if (!base.empty()) base.remove_suffix(1);
  // Walks from the end so the last matching pattern of the file is returned, negated or not; the
  // caller decides what negation means.
  for (auto it = list.patterns.rbegin(); it != list.patterns.rend(); ++it) {
    const ExcludePattern& pattern = *it;
    // A directory-only pattern is not tried for a non-directory, so an earlier pattern in the file
    // can still be returned.
    if (pattern.directory_only && !is_directory) continue;
    const bool matched = pattern.basename_only ? match_basename(pattern, basename, ignore_case)
                                               : match_pathname(pattern, path, base, ignore_case);
    if (matched) return &pattern;
  }
  return nullptr;
}

// The body keeps its escapes and any leading "/", but trailing spaces trimmed while parsing are
// not shown.
std::string shown_pattern(const ExcludePattern& pattern) {
  std::string shown = pattern.negated ? "!" : "";
  shown += pattern.body;
  if (pattern.directory_only) shown += '/';
  return shown;
}

}  // namespace vorlen::memory::tracking
