// Enumerations of Git tracking: the class of a memory file and the kinds of exclude sources.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorlen::memory::tracking {

// How Git sees a memory file. Records start as Unavailable; classification
// overwrites what it can classify.
enum class GitTracking : std::uint8_t {
  Tracked = 0,            // the index holds an entry for the path
  IgnoredRepository = 1,  // decided by a ".gitignore" inside the work tree
  IgnoredLocal = 2,       // decided by the repository's "info/exclude"
  IgnoredGlobal = 3,      // decided by any other source (the user's excludes file)
  Untracked = 4,          // no pattern matches, or the deciding one re-includes
  Unavailable = 5,        // no repository or work tree, unreadable, or unplaceable
};

// "tracked", "ignored-repository", "ignored-local", "ignored-global",
// "untracked", "unavailable": the texts the index stores.
std::string_view git_tracking_text(GitTracking tracking);

// Where an exclude pattern was read from, in falling precedence.
enum class ExcludeSource : std::uint8_t {
  PerDirectory,  // a ".gitignore" of the work tree (or its blob in the index)
  InfoExclude,   // "info/exclude" of the common Git directory
  Global,        // core.excludesFile, or the XDG default
};

}  // namespace vorlen::memory::tracking
