// The twelve counts of a published index, from one statement over a read-only connection.
#pragma once

#include <filesystem>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "memory/engine/models/memory_overview.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::overviews {

inline constexpr std::string_view kOverviewQuery =
    "SELECT "
    "count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'task' AND lifecycle = 'not-started'), "
    "count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'task' AND lifecycle = 'in-progress'), "
    "count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'task' AND lifecycle = 'completed'), "
    "count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'task' AND lifecycle = 'cancelled'), "
    "count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'task' AND lifecycle = 'superseded'), "
    "count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'note'), "
    "count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'decision'), "
    "count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'skill'), "
    "count(*) FILTER (WHERE archive_state = 'archived' AND artifact_kind = 'task'), "
    "count(*) FILTER (WHERE archive_state = 'archived' AND artifact_kind != 'task'), "
    "count(*), "
    "(SELECT count(*) FROM sections) "
    "FROM documents";

template <typename T>
using Result = support::Result<T, MemoryIndexError>;

// The index at the path, opened read-only for the overview.
Result<sqlite::Connection> open_index(const std::filesystem::path& database_path);

// Reads the counts; the connection is closed before returning.
Result<MemoryOverview> read(const std::filesystem::path& database_path);

}  // namespace vorlen::memory::engine::overviews
