// Index files on disk and snapshots of a directory for the query and sync tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace vorlen::memory::engine::testing {

// A directory under the system's temporary directory, removed with its content.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes the file, creating its missing parent directories.
void write_file(const std::filesystem::path& path, std::string_view content);

// A valid creation timestamp, distinct for each n below 10^6.
std::string stamp(int n);

// Paths of canonical sources below `.ai`, relative to the repository root.
std::string task_path(std::string_view lifecycle, int n, std::string_view slug);
std::string note_path(int n, std::string_view slug);
std::string skill_path(std::string_view bundle, std::string_view relative = "SKILL.md");

// Writes an index with the schema and `documents` task rows ("task:0000", ...).
void write_index(const std::filesystem::path& path, int documents);

// What must not change about a file: content digest, size, inode and times.
struct FileState {
  std::string sha256;
  std::uint64_t size = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;
  friend bool operator==(const FileState&, const FileState&) = default;
};
FileState file_state(const std::filesystem::path& path);

// Every entry below a directory with its file state (directories with an empty one).
std::map<std::string, FileState> snapshot(const std::filesystem::path& directory);

// The number of open file descriptors of this process.
std::size_t open_descriptors();

}  // namespace vorlen::memory::engine::testing
