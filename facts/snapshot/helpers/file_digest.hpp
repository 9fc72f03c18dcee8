// The SHA-256 digest of one regular file's content.
#pragma once

#include <optional>
#include <string>

namespace vorlen::facts::snapshot {

// 64 lower-case hexadecimal characters, or none when the path is not a regular
// file that can be read to its end (missing, a directory, a FIFO, a device, no
// permission, an embedded NUL). Links are followed; the read never blocks.
std::optional<std::string> digest_file(const std::string& path);

}  // namespace vorlen::facts::snapshot
