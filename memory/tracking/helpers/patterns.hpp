// Exclude patterns of one source file: parsing Git's syntax and matching one path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "memory/tracking/types.hpp"

namespace vorlen::memory::tracking {

struct ExcludePattern {
  std::string body;  // without the "!" and the trailing "/"
  std::size_t literal_prefix = 0;  // length of the leading run free of "*?[\"
  std::uint32_t line = 0;
  bool negated = false;
  bool directory_only = false;  // written with a trailing "/"
  bool basename_only = false;   // no "/" in the body: matched against the last component
  bool star_then_literal = false;  // "*" followed by a literal only
};

// The patterns of one file, in file order, with the directory they apply to.
struct PatternList {
  ExcludeSource source = ExcludeSource::PerDirectory;
  std::filesystem::path file;
  // The work-tree-relative directory of a ".gitignore" with a trailing "/"
  // ("" at the top and for the repository-wide sources).
  std::string base;
  std::vector<ExcludePattern> patterns;
};

// Reads a file's text as Git does: an optional UTF-8 byte-order mark, lines
// split at line feeds (one carriage return before it dropped), blank lines and
// lines starting with "#" skipped, unescaped trailing spaces removed.
std::vector<ExcludePattern> parse_exclude_patterns(std::string_view text);

// The last pattern of the list that matches the work-tree-relative path, or
// null. `is_directory` says whether the path names a directory.
const ExcludePattern* last_matching_pattern(const PatternList& list, std::string_view path, bool is_directory,
                                            bool ignore_case);

// The pattern as Git shows it: "!" when negated, the body, "/" when directory-only.
std::string shown_pattern(const ExcludePattern& pattern);

}  // namespace vorlen::memory::tracking
