// SHA-256 digests of many files at once, on the process-wide work pool.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorlen::facts::snapshot {

// One slot per path in input order: the file's digest in lower-case hex, or
// none when it is not a readable regular file. Duplicates are hashed each time.
std::vector<std::optional<std::string>> hash_source_files(std::span<const std::string> paths);

}  // namespace vorlen::facts::snapshot
