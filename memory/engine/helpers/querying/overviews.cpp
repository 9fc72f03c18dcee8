// The twelve counts of a published index, from one statement over a read-only connection.
#include "memory/engine/helpers/querying/overviews.hpp"

#include <iterator>
#include <utility>

#include "memory/engine/helpers/querying/read_only_index.hpp"

namespace vorlen::memory::engine::overviews {
namespace {

// Prepares the query only after the documents and sections relations pass the relation check, then
// reads exactly one row.
sqlite::Result<MemoryOverview> read_counts(sqlite::Connection& connection) {
  auto prepared = read_only_index::prepare(connection, kOverviewQuery, {"documents", "sections"});
  if (!prepared) return support::err(std::move(prepared).error());
  sqlite::Statement& statement = *prepared;
  auto stepped = statement.step();
  if (!stepped) return support::err(std::move(stepped).error());
  // An aggregate SELECT without GROUP BY yields one row even over an empty table, so a missing row
  // is reported as an error rather than as zero counts.
  if (!*stepped) return support::err(sqlite::SqliteError{SQLITE_ERROR, "overview returned no row"});
  MemoryOverview overview;
  // The pointer order must match the column order of kOverviewQuery; reordering either one
  // silently swaps counts.
  std::int64_t* fields[] = {&overview.active_not_started_tasks, &overview.active_in_progress_tasks,
                            &overview.active_completed_tasks,   &overview.active_cancelled_tasks,
                            &overview.active_superseded_tasks,  &overview.active_notes,
                            &overview.active_decisions,         &overview.active_skills,
                            &overview.archived_tasks,           &overview.archived_non_tasks,
                            &overview.total_documents,          &overview.total_sections};
  // Column i fills fields[i], so all twelve columns are read or the first failure is returned.
  for (int column = 0; column < static_cast<int>(std::size(fields)); ++column) {
    auto value = statement.read_int64(column);
    if (!value) return support::err(std::move(value).error());
    *fields[column] = *value;
  }
  return overview;
}

}  // namespace

Result<sqlite::Connection> open_index(const std::filesystem::path& database_path) {
  return read_only_index::open(database_path, context::open_read_only_memory_overview);
}

Result<MemoryOverview> read(const std::filesystem::path& database_path) {
  auto connection = open_index(database_path);
  if (!connection) return support::err(std::move(connection).error());
  // The connection is closed before the result is checked, so it closes on success and failure
  // alike; a failed close is ignored.
  auto counts = read_counts(*connection);
  (void)connection->close();
  // Only read failures get the read context here, since open_index errors already carry their own.
  if (!counts) return support::err(sqlite_error(context::read_memory_overview, std::move(counts).error()));
  return std::move(counts).value();
}

}  // namespace vorlen::memory::engine::overviews
