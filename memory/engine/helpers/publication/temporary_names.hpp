// The database's file name and directory, and the unique names of the temporary database and its sidecars.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlen::memory::engine::publication {

// The last component when it is a name: trailing slashes and "." components
// are skipped, and a root, an empty path or a final ".." has none.
std::optional<std::string> database_file_name(std::string_view path);

// The path without its last component, or "." when that leaves nothing.
std::filesystem::path database_directory(std::string_view path);

// The next value of the process-wide counter of temporary names, from 0.
std::uint64_t next_temporary_number();

// directory / ("." + name + ".vorlen-memory-" + pid + "-" + number + ".tmp"),
// the name's bytes copied as they are.
std::filesystem::path temporary_database_path(const std::filesystem::path& directory, std::string_view name,
                                              std::int64_t process_id, std::uint64_t number);

// The temporary path's bytes followed by the suffix (no path join).
std::filesystem::path sidecar_path(const std::filesystem::path& temporary, std::string_view suffix);

inline constexpr std::string_view kJournalSuffix = "-journal";
inline constexpr std::string_view kWriteAheadLogSuffix = "-wal";
inline constexpr std::string_view kSharedMemorySuffix = "-shm";

// The temporary database and its sidecars, in the order cleanup removes them.
struct TemporaryFiles {
  std::filesystem::path database;
  std::filesystem::path journal;
  std::filesystem::path write_ahead_log;
  std::filesystem::path shared_memory;
};

TemporaryFiles temporary_files(const std::filesystem::path& temporary_database);

}  // namespace vorlen::memory::engine::publication
