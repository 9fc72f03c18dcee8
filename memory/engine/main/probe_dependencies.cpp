// probe_dependencies: prove that SQLite and the Git reader work in this process for a repository.
#include "memory/engine/main/probe_dependencies.hpp"

#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "memory/engine/helpers/sqlite/connection.hpp"
#include "memory/tracking/main/probe_git_repository.hpp"

namespace vorlen::memory::engine {
namespace {

inline constexpr std::string_view kUnexpectedValue = "SQLite dependency probe returned an unexpected value";

// The first row's column 0, read by `read`; a statement without rows fails.
template <typename Read>
auto first_cell(sqlite::Connection& connection, std::string_view sql, Read read)
    -> decltype(read(std::declval<sqlite::Statement&>())) {
  auto prepared = connection.prepare(sql);
  if (!prepared) return support::err(std::move(prepared).error());
  auto stepped = prepared->step();
  if (!stepped) return support::err(std::move(stepped).error());
  // step() yielding false means the statement finished without a row, which the caller would
  // otherwise read as a cell.
  if (!*stepped) return support::err(sqlite::SqliteError{SQLITE_ERROR, "query returned no rows"});
  return read(*prepared);
}

sqlite::Result<std::int32_t> read_int32(sqlite::Statement& statement) {
  auto value = statement.read_int64(0);
  if (!value) return support::err(std::move(value).error());
  // The 64-bit cell is narrowed only after a range check, so an out-of-range value fails with
  // SQLITE_RANGE instead of wrapping.
  if (*value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
    return support::err(sqlite::SqliteError{SQLITE_RANGE, "column 0 holds an integer out of range"});
  }
  return static_cast<std::int32_t>(*value);
}

sqlite::Result<std::string> read_text(sqlite::Statement& statement) { return statement.read_text(0); }

}  // namespace

support::Result<std::string, std::string> probe_dependencies(const std::filesystem::path& repository_root) {
  // An in-memory database proves the library opens and runs statements without creating or
  // touching any file.
  auto opened = sqlite::Connection::open(":memory:", sqlite::kOpenReadWriteCreate);
  if (!opened) return support::err(std::move(opened).error().message);
  sqlite::Connection connection = std::move(opened).value();

  // A round trip through prepare, step and read; any result other than 1 fails with the fixed
  // message.
  auto one = first_cell(connection, "SELECT 1", read_int32);
  if (!one) return support::err(std::move(one).error().message);
  if (*one != 1) return support::err(std::string(kUnexpectedValue));

  // The Git probe already fails with text, so its error passes through as it is.
  if (auto git = tracking::probe_git_repository(repository_root); !git) return support::err(std::move(git).error());

  // The version text is read last and is the whole successful result.
  auto version = first_cell(connection, "SELECT sqlite_version()", read_text);
  if (!version) return support::err(std::move(version).error().message);
  return std::move(version).value();
}

}  // namespace vorlen::memory::engine
