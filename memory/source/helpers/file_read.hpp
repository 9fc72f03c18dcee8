// The whole-file read of a memory document after discovery, which never blocks on a non-regular file.
#pragma once

#include <string>

#include "support/result.hpp"

namespace vorlen::memory::source {

// Reads the whole file at `path` (a final link is followed, as an ordinary
// read does). The file is opened without blocking and read only when the open
// descriptor is a regular file, so a FIFO or device put in its place fails
// instead of hanging. A failure is a short text.
support::Result<std::string, std::string> read_regular_file(const std::string& path);

}  // namespace vorlen::memory::source
