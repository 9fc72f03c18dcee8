// Planning archival moves: by age of terminal tasks, or by requested repository-relative paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/source/models.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::archive {

inline constexpr std::string_view kMemoryRoot = ".ai";
inline constexpr std::string_view kArchiveRoot = ".ai/_archive";
inline constexpr std::uint64_t kSecondsPerDay = 86400;

template <typename T>
using Result = support::Result<T, MemoryIndexError>;

// One move, planned before anything is touched.
struct PlannedMove {
  std::filesystem::path source;       // the repository root joined with source_relative
  std::filesystem::path destination;  // the repository root joined with destination_relative
  std::string source_relative;
  std::string destination_relative;

  friend bool operator==(const PlannedMove&, const PlannedMove&) = default;
};

// The Archive error carrying the message.
MemoryIndexError archive_error(std::string message);

// The components of a relative path joined with "/"; bytes that are not UTF-8
// become U+FFFD.
std::string to_posix(const std::filesystem::path& relative);

// A path's components as compared by the request lookup: empty components
// (repeated or trailing separators) and "." components after the first are
// left out.
std::vector<std::string> components(std::string_view path);

// The move of a document into the archive: its own file, or a skill's whole bundle directory.
Result<PlannedMove> document_move(const std::filesystem::path& repository_root,
                                  const source::DiscoveredDocument& document);

// The age of a document at `now` in whole seconds, from the later of its
// modification and change times; 0 when that lies after `now`.
std::uint64_t age_seconds(const source::DiscoveredDocument& document, source::FileTime now);

// Every terminal, active task at least `archive_after_days` old at `now`, in discovery order.
Result<std::vector<PlannedMove>> plan_by_age(const std::filesystem::path& repository_root,
                                             std::span<const source::DiscoveredDocument> documents,
                                             std::uint64_t archive_after_days, source::FileTime now);

// One move per requested document or bundle, in source path order; the first
// request that cannot be archived stops the planning with its message.
Result<std::vector<PlannedMove>> plan_by_request(const std::filesystem::path& repository_root,
                                                 std::span<const source::DiscoveredDocument> documents,
                                                 std::span<const std::filesystem::path> requested_paths,
                                                 bool confirmed);

}  // namespace vorlen::memory::engine::archive
