// Temporary memory trees, hand-made corpus records and readers of built index files for the build tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"

namespace vorlen::memory::engine::testing {

// A fresh directory below the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

// Writes the file, creating its missing parent directories.
void write_file(const std::filesystem::path& path, std::string_view content);
// The whole file, or nothing when it cannot be read.
std::optional<std::string> file_bytes(const std::filesystem::path& path);
// The names in a directory, sorted.
std::vector<std::string> directory_names(const std::filesystem::path& directory);

// A valid 23-character creation timestamp, distinct for every n below 10^6.
std::string stamp(std::uint64_t n);

// Writes documents below `root`/.ai in their canonical places; each returns
// the repository-relative path.
class MemoryTree {
 public:
  explicit MemoryTree(std::filesystem::path root) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }

  std::string task(std::string_view lifecycle, std::string_view timestamp, std::string_view slug,
                   std::string_view content, bool archived = false) const;
  std::string note(std::string_view timestamp, std::string_view slug, std::string_view content,
                   bool archived = false) const;
  // The bundle's SKILL.md; further files with `skill_file`.
  std::string skill(std::string_view name, std::string_view content, bool archived = false) const;
  std::string skill_file(std::string_view name, std::string_view relative, std::string_view content,
                         bool archived = false) const;
  // Any file below the repository root.
  std::string file(std::string_view relative, std::string_view content) const;

 private:
  std::filesystem::path root_;
};

// Opens an index file read-only.
sqlite::Connection open_index(const std::filesystem::path& path);
// Every row of a query, cells as text ("NULL" for SQL NULL) joined by "|".
std::vector<std::string> rows(sqlite::Connection& connection, const std::string& sql);
// The single integer a query returns.
std::int64_t scalar(sqlite::Connection& connection, const std::string& sql);
// An in-memory database holding the schema, foreign keys on, as the build sets it up.
sqlite::Connection schema_database();

// A discovered document with consistent names for an identity such as "task:<stamp>".
source::DiscoveredDocument discovered(std::string_view identity, std::string_view path);
// A corpus document with the given parse (or none).
corpus::CorpusDocument document(std::string_view identity, std::string_view path,
                                std::optional<markdown::ParsedMarkdown> parsed);

}  // namespace vorlen::memory::engine::testing
