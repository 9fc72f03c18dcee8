// Records of Git tracking: the deciding exclude pattern of a path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "memory/tracking/types.hpp"

namespace vorlen::memory::tracking {

// The pattern that decided whether a path is ignored.
struct ExcludeMatch {
  ExcludeSource source = ExcludeSource::PerDirectory;
  // The file the pattern came from: for a ".gitignore", the work tree's path
  // of it even when its text was taken from the index.
  std::filesystem::path source_file;
  std::uint32_t line = 0;  // 1-based
  bool negated = false;    // a "!" pattern that re-includes the path
  // The pattern as Git shows it: "!" when negated, the body, "/" when it
  // matches directories only.
  std::string pattern;
};

}  // namespace vorlen::memory::tracking
