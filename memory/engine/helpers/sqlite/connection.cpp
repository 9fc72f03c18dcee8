// One SQLite connection with its statement cache, owned by one operation.
#include "memory/engine/helpers/sqlite/connection.hpp"

#include <chrono>
#include <climits>
#include <iterator>
#include <thread>
#include <utility>

#include "support/interruption.hpp"

namespace vorlen::memory::engine::sqlite {
namespace {

// `sql` must have a non-null data pointer; `tail` receives the end of the first statement.
Result<sqlite3_stmt*> prepare_first(sqlite3* db, std::string_view sql, const char** tail) {
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
    return support::err(SqliteError{SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG)});
  }
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    return support::err(SqliteError{sqlite3_extended_errcode(db), sqlite3_errmsg(db)});
  }
  return statement;
}

std::size_t consumed(std::string_view sql, const char* tail) {
  return tail != nullptr ? static_cast<std::size_t>(tail - sql.data()) : sql.size();
}

// A statement of work that was asked to stop fails with SQLITE_INTERRUPT.
int stop_if_requested(void*) { return support::interruption::stop_requested() ? 1 : 0; }

// The waiting of sqlite3_busy_timeout, in the same steps, except that work
// asked to stop gives up at once instead of sleeping out the timeout.
int wait_while_busy(void*, int count) {
  static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  static constexpr int kTotals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
  constexpr int kSteps = static_cast<int>(std::size(kDelays));
  int delay = kDelays[kSteps - 1];
  long long prior = kTotals[kSteps - 1] + static_cast<long long>(delay) * (count - (kSteps - 1));
  if (count < kSteps) {
    delay = kDelays[count];
    prior = kTotals[count];
  }
  if (prior + delay > kBusyTimeoutMilliseconds) {
    delay = static_cast<int>(kBusyTimeoutMilliseconds - prior);
    if (delay <= 0) return 0;
  }
  if (support::interruption::stop_requested()) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  return 1;
}

}  // namespace

Result<Connection> Connection::open(const std::string& filename, int flags) {
  // A name cut short at an embedded NUL would open another file.
  if (filename.find('\0') != std::string::npos) {
    return support::err(SqliteError{SQLITE_CANTOPEN, sqlite3_errstr(SQLITE_CANTOPEN)});
  }
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(filename.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    SqliteError error = db != nullptr ? SqliteError{sqlite3_extended_errcode(db), sqlite3_errmsg(db)}
                                      : SqliteError{rc, sqlite3_errstr(rc)};
    sqlite3_close(db);
    return support::err(std::move(error));
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_handler(db, wait_while_busy, nullptr);
  sqlite3_progress_handler(db, kProgressInstructions, stop_if_requested, nullptr);
  return Connection(db);
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    release();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Connection::~Connection() { release(); }

void Connection::release() {
  cache_.clear();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

SqliteError Connection::last_error() const { return SqliteError{sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)}; }

Result<Unit> Connection::exec(std::string_view sql) {
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return Unit{};
  SqliteError error{sqlite3_extended_errcode(db_), message != nullptr ? message : sqlite3_errmsg(db_)};
  sqlite3_free(message);
  return support::err(std::move(error));
}

Result<Statement> Connection::prepare(std::string_view text) {
  // SQLite wants a pointer even for the empty text.
  const std::string_view sql = text.data() != nullptr ? text : std::string_view("");
  const char* tail = nullptr;
  auto first = prepare_first(db_, sql, &tail);
  if (!first) return support::err(std::move(first).error());
  Statement statement(*first);
  if (statement.handle() == nullptr) {
    return support::err(SqliteError{SQLITE_MISUSE, "No statement provided"});
  }
  // Empty statements (a lone ";") prepare to nothing, so keep going until the
  // rest is used up or a real statement turns up.
  std::size_t at = consumed(sql, tail);
  while (at < sql.size()) {
    const std::string_view rest = sql.substr(at);
    const char* next = nullptr;
    auto second = prepare_first(db_, rest, &next);
    if (!second) return support::err(std::move(second).error());
    if (*second != nullptr) {
      sqlite3_finalize(*second);
      return support::err(SqliteError{SQLITE_ERROR, std::string(kMultipleStatementsMessage)});
    }
    const std::size_t used = consumed(rest, next);
    if (used == 0) break;
    at += used;
  }
  return statement;
}

Result<std::reference_wrapper<Statement>> Connection::cached(std::string_view sql) {
  auto found = cache_.find(sql);
  if (found == cache_.end()) {
    auto prepared = prepare(sql);
    if (!prepared) return support::err(std::move(prepared).error());
    found = cache_.emplace(std::string(sql), std::make_unique<Statement>(std::move(prepared).value())).first;
  }
  Statement& statement = *found->second;
  // A reset reports the last step's failure again; that failure was already
  // reported, so only the state matters here.
  sqlite3_reset(statement.handle());
  statement.clear_bindings();
  return std::ref(statement);
}

Result<Unit> Connection::close() {
  cache_.clear();
  if (db_ == nullptr) return Unit{};
  if (sqlite3_close(db_) != SQLITE_OK) {
    // Still open: the destructor hands it to SQLite's deferred close.
    return support::err(last_error());
  }
  db_ = nullptr;
  return Unit{};
}

int Connection::variable_limit() const { return sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1); }

}  // namespace vorlen::memory::engine::sqlite
