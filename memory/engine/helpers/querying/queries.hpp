// One caller SELECT over the index on an isolated, read-only connection, with its bounds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "memory/engine/models/memory_query_result.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::queries {

inline constexpr std::uint64_t kMinimumLimit = 1;
inline constexpr std::uint64_t kMaximumLimit = 1000;
inline constexpr std::uint64_t kMaximumSqlBytes = 65536;
inline constexpr std::uint64_t kMaximumColumns = 256;
inline constexpr std::uint64_t kResultBudgetBytes = 8388608;
inline constexpr std::string_view kSchemaName = "memory";
inline constexpr std::string_view kQueryAlias = "vorlen_memory_query";

template <typename T>
using Result = support::Result<T, MemoryIndexError>;

// The caller's text without surrounding White_Space and one final ";" (and
// the White_Space before it); empty when nothing else is left.
std::string_view trim_query(std::string_view sql);

// The caller's text as a sub-select, asking SQLite for limit + 1 rows. The
// line feed ends a trailing "--" comment before the closing parenthesis.
std::string wrap_query(std::string_view trimmed, std::uint64_t limit);

// Checks the request, opens an in-memory connection, attaches the index
// read-only under "memory", locks the connection down and runs the query.
// The connection is closed before returning, whatever the outcome.
Result<MemoryQueryResult> run(const std::filesystem::path& database_path, std::string_view sql, std::uint64_t limit);

// Prepares and steps the wrapped text on an open connection. At most
// limit + 1 rows are stepped whatever the text does to its own LIMIT; the
// budget counts the column header and every kept row, each cell sized before
// it is copied; of the extra row only the storage classes are read.
Result<MemoryQueryResult> execute(sqlite::Connection& connection, std::string_view wrapped, std::uint64_t limit);

namespace testing {
// Called between the check of the database file and its attachment; tests
// set it to change the file in that gap. Null otherwise.
extern void (*after_database_check)();
}  // namespace testing

}  // namespace vorlen::memory::engine::queries
