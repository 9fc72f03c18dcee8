// Temporary directory trees for discovery tests, and a file system whose calls can be made to fail.
#pragma once

#include <sys/stat.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "memory/source/helpers/file_system.hpp"
#include "memory/source/models.hpp"

namespace vorlen::memory::source {

// Readable failures in GoogleTest output.
inline void PrintTo(const DiscoveryDiagnostic& d, std::ostream* os) {
  *os << "{" << static_cast<int>(d.kind) << ", \"" << d.path << "\", \"" << d.message << "\"}";
}

}  // namespace vorlen::memory::source

namespace vorlen::memory::source::testing {

// A fresh directory below the system's temporary folder, removed afterwards.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(std::string_view relative) const;

  // Each creates its missing parent directories.
  void dir(std::string_view relative) const;
  void file(std::string_view relative, std::string_view content = "") const;
  void symlink(std::string_view target, std::string_view relative) const;
  void fifo(std::string_view relative) const;

 private:
  void parents(std::string_view relative) const;
  std::string root_;
};

// A valid document name: the timestamp, "__", the prefix and slug, ".md".
std::string document_name(std::string_view timestamp, std::string_view prefix_and_slug);

inline constexpr std::string_view kStamp = "20250131T235959_000000Z";
inline constexpr std::string_view kStamp2 = "20240229T000000_999999Z";
inline constexpr std::string_view kEmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The real file system, except for the failures and substitutions set up.
// Paths are matched exactly as discovery spells them.
class ScriptedFileSystem final : public FileSystem {
 public:
  std::map<std::string, int> lstat_errors;
  // lstat of the key reports the metadata of the value instead (a swap after the first look).
  std::map<std::string, std::string> lstat_as;
  std::map<std::string, int> list_open_errors;
  // The listing ends with this error after its entries.
  std::map<std::string, int> list_read_errors;
  // Listings given outright, in this order.
  std::map<std::string, std::vector<RawDirectoryEntry>> listings;
  // Directories whose listing reports no entry types.
  std::set<std::string> untyped_listings;
  std::map<std::string, int> open_errors;
  std::map<std::string, int> read_errors;

  int lstat(const std::string& path, struct stat& out) const override;
  DirectoryListing list_directory(const std::string& path) const override;
  int open_source(const std::string& path, FileDescriptor& out) const override;
  int fstat(int fd, struct stat& out) const override;
  int read(int fd, void* buffer, std::size_t size, std::size_t& got) const override;

 private:
  mutable std::map<int, std::string> open_paths_;
};

}  // namespace vorlen::memory::source::testing
