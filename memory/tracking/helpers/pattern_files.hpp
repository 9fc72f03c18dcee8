// Reading exclude files from disk without following a link where Git refuses to, and never blocking.
#pragma once

#include <filesystem>
#include <string>

#include "support/result.hpp"

namespace vorlen::memory::tracking {

struct PatternFile {
  enum class State { Absent, Unusable, Read };
  // Absent: nothing at the path (or a parent is no directory). Unusable: a
  // link where links are refused, or no regular file; Git reads no patterns
  // from it. Read: `text` holds the content.
  State state = State::Absent;
  std::string text;
};

// `follow_links` is false for the ".gitignore" files of the work tree.
support::Result<PatternFile, std::string> read_pattern_file(const std::filesystem::path& path, bool follow_links);

}  // namespace vorlen::memory::tracking
