// Fixed texts of Git tracking: the failures our own reading adds to libgit2's messages.
#pragma once

#include <string_view>

namespace vorlen::memory::tracking::messages {

// When libgit2 fails without saying why.
inline constexpr std::string_view kUnknownGitFailure = "the Git repository could not be read";
// A bare repository: nothing to classify against.
inline constexpr std::string_view kNoWorkTree = "the repository has no work tree";
// Followed by the path and the system's reason.
inline constexpr std::string_view kCannotReadExcludeFile = "cannot read exclude file ";
// Followed by the configured value, quoted.
inline constexpr std::string_view kCannotExpandHome = "failed to expand user dir in: ";
// Followed by the ".gitignore" path in the index.
inline constexpr std::string_view kCannotReadIndexedGitignore = "cannot read the indexed ";

// Around the path of a file libgit2 would open that is a FIFO, a socket, a
// device or a directory: the repository is not read at all.
inline constexpr std::string_view kCannotReadGitFile = "cannot read Git file ";
inline constexpr std::string_view kNotRegularFile = ": not a regular file";

}  // namespace vorlen::memory::tracking::messages
