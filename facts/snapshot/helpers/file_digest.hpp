// The SHA-256 digest of one regular file's content.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "support/sha256.hpp"

namespace vorlen::facts::snapshot {

// Digests files one after another with one hasher and one read buffer, so a
// worker hashing many small files sets neither up again for each.
class FileDigester {
 public:
  FileDigester();
  FileDigester(const FileDigester&) = delete;
  FileDigester& operator=(const FileDigester&) = delete;

  // 64 lower-case hexadecimal characters, or none when the path is not a
  // regular file that can be read to its end (missing, a directory, a FIFO, a
  // device, no permission, an embedded NUL). Links are followed; the open
  // never blocks.
  std::optional<std::string> digest(const std::string& path);

 private:
  support::Sha256 hasher_;
  std::unique_ptr<char[]> buffer_;
};

// The same for a single file.
std::optional<std::string> digest_file(const std::string& path);

}  // namespace vorlen::facts::snapshot
