// One caller SELECT over the index on an isolated, read-only connection, with its bounds.
#include "memory/engine/helpers/querying/queries.hpp"

#include <sys/stat.h>

#include <limits>
#include <utility>

#include "memory/engine/helpers/querying/query_values.hpp"
#include "memory/engine/helpers/sqlite/file_uri.hpp"
#include "memory/engine/helpers/sqlite/reading_only.hpp"
#include "memory/source/helpers/unicode.hpp"
#include "memory/source/helpers/utf8.hpp"

namespace vorlen::memory::engine::queries {

namespace testing {
void (*after_database_check)() = nullptr;
}  // namespace testing

namespace {

namespace e = memory_index_error;

constexpr std::string_view kAttachStatement = "ATTACH DATABASE ?1 AS memory";
constexpr std::string_view kLockDown = "PRAGMA query_only = ON; PRAGMA trusted_schema = OFF;";

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// A regular file, links followed. A path holding a NUL names no file at all.
bool names_regular_file(const std::filesystem::path& path) {
  const std::string& native = path.native();
  if (native.empty() || native.find('\0') != std::string::npos) return false;
  struct stat status {};
  return ::stat(native.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

MemoryIndexError too_large(std::uint64_t bytes) { return e::ResultTooLarge{bytes, kResultBudgetBytes}; }

// The index as schema "memory", through a URI that SQLite opens read-only, so
// that no file is created or changed even if the path changes after its check.
sqlite::Result<support::Unit> attach_read_only(sqlite::Connection& connection,
                                               const std::filesystem::path& database_path) {
  const std::optional<std::string> uri = sqlite::read_only_file_uri(database_path.native());
  if (!uri) return support::err(sqlite::SqliteError{SQLITE_CANTOPEN, sqlite3_errstr(SQLITE_CANTOPEN)});
  auto attach = connection.prepare(kAttachStatement);
  if (!attach) return support::err(std::move(attach).error());
  if (auto bound = attach->bind_text(1, *uri); !bound) return support::err(std::move(bound).error());
  return attach->run();
}

Result<sqlite::Connection> open_isolated(const std::filesystem::path& database_path) {
  auto opened = sqlite::Connection::open(":memory:", sqlite::kOpenReadWriteCreate);
  if (!opened) return support::err(sqlite_error(context::open_isolated_memory_query, std::move(opened).error()));
  sqlite::Connection connection = std::move(opened).value();

  const auto attach_error = with_sqlite_context(context::attach_read_only_memory_index);
  if (auto attached = attach_read_only(connection, database_path); !attached) {
    return support::err(attach_error(std::move(attached).error()));
  }
  if (auto locked = connection.exec(kLockDown); !locked) {
    return support::err(sqlite_error(context::configure_read_only_memory_query, std::move(locked).error()));
  }
  // From here on the caller's text can only read.
  if (auto restricted = sqlite::allow_reading_only(connection); !restricted) {
    return support::err(sqlite_error(context::configure_read_only_memory_query, std::move(restricted).error()));
  }
  return connection;
}

}  // namespace

std::string_view trim_query(std::string_view sql) {
  std::string_view rest = source::trim(sql);
  if (!rest.empty() && rest.back() == ';') rest = source::trim(rest.substr(0, rest.size() - 1));
  return rest;
}

std::string wrap_query(std::string_view trimmed, std::uint64_t limit) {
  std::string wrapped = "SELECT * FROM (";
  wrapped.append(trimmed);
  wrapped.append("\n) AS ");
  wrapped.append(kQueryAlias);
  wrapped.append(" LIMIT ");
  wrapped.append(std::to_string(limit + 1));
  return wrapped;
}

Result<MemoryQueryResult> run(const std::filesystem::path& database_path, std::string_view sql, std::uint64_t limit) {
  if (limit < kMinimumLimit || limit > kMaximumLimit) {
    return support::err(MemoryIndexError(e::InvalidLimit{limit, kMinimumLimit, kMaximumLimit}));
  }
  if (sql.size() > kMaximumSqlBytes) {
    return support::err(MemoryIndexError(e::QueryTooLarge{sql.size(), kMaximumSqlBytes}));
  }
  const std::string_view trimmed = trim_query(sql);
  if (trimmed.empty()) return support::err(MemoryIndexError(e::EmptyQuery{}));
  const std::string wrapped = wrap_query(trimmed, limit);

  if (!names_regular_file(database_path)) return support::err(MemoryIndexError(e::MissingDatabase{database_path}));
  if (testing::after_database_check != nullptr) testing::after_database_check();

  auto connection = open_isolated(database_path);
  if (!connection) return support::err(std::move(connection).error());
  auto result = execute(*connection, wrapped, limit);
  // Nothing was written, so closing cannot lose anything; a failure to close
  // leaves the handle to SQLite's deferred close in the destructor.
  (void)connection->close();
  return result;
}

Result<MemoryQueryResult> execute(sqlite::Connection& connection, std::string_view wrapped, std::uint64_t limit) {
  auto prepared = connection.prepare(wrapped);
  if (!prepared) return support::err(sqlite_error(context::prepare_read_only_memory_query, std::move(prepared).error()));
  sqlite::Statement& statement = *prepared;

  const int column_count = statement.column_count();
  if (static_cast<std::uint64_t>(column_count) > kMaximumColumns) {
    return support::err(MemoryIndexError(e::TooManyColumns{static_cast<std::uint64_t>(column_count), kMaximumColumns}));
  }

  MemoryQueryResult result;
  result.columns.reserve(static_cast<std::size_t>(column_count));
  const std::string_view null_type = sqlite::column_type_name(sqlite::ColumnType::Null);
  result.column_types.assign(static_cast<std::size_t>(column_count), null_type);
  std::uint64_t budget = 0;
  for (int i = 0; i < column_count; ++i) {
    // A damaged index may name a column with any bytes; names come back as
    // text, like cells, with U+FFFD for what is not UTF-8.
    result.columns.push_back(source::lossy_utf8(statement.column_name(i)));
    budget = saturating_add(budget, saturating_add(result.columns.back().size(), null_type.size()));
  }

  if (const int needed = statement.parameter_count(); needed > 0) {
    return support::err(sqlite_error(context::execute_read_only_memory_query,
                                     sqlite::SqliteError{SQLITE_ERROR, sqlite::wrong_parameter_count_message(
                                                                           0, static_cast<std::uint64_t>(needed))}));
  }
  if (budget > kResultBudgetBytes) return support::err(too_large(budget));

  const auto row_error = with_sqlite_context(context::read_memory_query_row);
  const auto decode_error = [](query_values::CellUnreadable unreadable) {
    return sqlite_error(context::decode_memory_query_value, std::move(unreadable.error));
  };
  // Whatever the text does to its own LIMIT (a trailing "/*" comments it out),
  // no more than limit + 1 rows are ever stepped.
  for (std::uint64_t r = 0; r <= limit; ++r) {
    auto stepped = statement.step();
    if (!stepped) {
      (void)statement.reset();
      return support::err(row_error(std::move(stepped).error()));
    }
    if (!*stepped) break;
    if (r == limit) {
      // The extra row only shows that more exist and may name a column's type.
      for (int i = 0; i < column_count; ++i) {
        auto& type = result.column_types[static_cast<std::size_t>(i)];
        if (type == null_type) type = sqlite::column_type_name(statement.column_type(i));
      }
      result.truncated = true;
      break;
    }
    std::vector<MemoryQueryValue> row;
    row.reserve(static_cast<std::size_t>(column_count));
    for (int i = 0; i < column_count; ++i) {
      auto& type = result.column_types[static_cast<std::size_t>(i)];
      if (type == null_type) type = sqlite::column_type_name(statement.column_type(i));
      auto size = query_values::cell_bytes(statement, i);
      if (!size) return support::err(decode_error(std::move(size).error()));
      budget = saturating_add(budget, *size);
      if (budget > kResultBudgetBytes) return support::err(too_large(budget));
      auto value = query_values::encode(statement, i);
      if (!value) return support::err(decode_error(std::move(value).error()));
      row.push_back(std::move(value).value());
    }
    result.rows.push_back(std::move(row));
  }
  if (auto reset = statement.reset(); !reset) return support::err(row_error(std::move(reset).error()));
  return result;
}

}  // namespace vorlen::memory::engine::queries
