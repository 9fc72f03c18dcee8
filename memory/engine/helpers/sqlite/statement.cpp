// One prepared SQLite statement: binder, stepping and typed readers.
#include "memory/engine/helpers/sqlite/statement.hpp"

#include <utility>

#include "support/interruption.hpp"

namespace vorlen::memory::engine::sqlite {
namespace {

// Any code other than the four listed, SQLITE_NULL included, maps to Null.
ColumnType storage_class(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return ColumnType::Integer;
    case SQLITE_FLOAT:
      return ColumnType::Real;
    case SQLITE_TEXT:
      return ColumnType::Text;
    case SQLITE_BLOB:
      return ColumnType::Blob;
    default:
      return ColumnType::Null;
  }
}

}  // namespace

// Null breaks out of the switch so that every enumerator is still handled there; a value outside
// the enumeration also ends up as "Null".
std::string_view column_type_name(ColumnType type) {
  switch (type) {
    case ColumnType::Integer:
      return "Integer";
    case ColumnType::Real:
      return "Real";
    case ColumnType::Text:
      return "Text";
    case ColumnType::Blob:
      return "Blob";
    case ColumnType::Null:
      break;
  }
  return "Null";
}

// The moved-from object keeps a null handle and bound_ false, so its destructor's finalize does
// nothing.
Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)), bound_(std::exchange(other.bound_, false)) {}

// Without the self check, finalizing first would free the handle that the next line then takes
// back.
Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
    bound_ = std::exchange(other.bound_, false);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(statement_); }

// Reads the connection's latest error, so it must run straight after the failing call and before
// anything else uses the same connection.
SqliteError Statement::last_error() const {
  sqlite3* db = sqlite3_db_handle(statement_);
  return SqliteError{sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
}

// SQLite gives the largest index, so text using ?1 and ?3 counts 3. bind_each compares the number
// of values against this.
int Statement::parameter_count() const { return sqlite3_bind_parameter_count(statement_); }

Result<Unit> Statement::bind_failure(int rc) const {
  // A failed bind leaves its code in the connection but not always a message
  // that belongs to it, so the code's own text is used.
  return support::err(SqliteError{rc, sqlite3_errstr(rc)});
}

Result<Unit> Statement::bind_null(int index) { return check_bind(bind_code(index, std::nullopt)); }

Result<Unit> Statement::bind_int64(int index, std::int64_t value) { return check_bind(bind_code(index, value)); }

Result<Unit> Statement::bind_text(int index, std::string_view value, Text lifetime) {
  return check_bind(bind_code(index, value, lifetime));
}

// When the step fails, the statement is not reset here; the caller must reset it before reusing
// it.
Result<bool> Statement::step() {
  // Many short statements never reach the progress handler, so work asked to
  // stop is also looked at before each step.
  if (support::interruption::stop_requested()) return support::err(interrupted_error());
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return support::err(last_error());
}

Result<Unit> Statement::reset() {
  if (sqlite3_reset(statement_) == SQLITE_OK) return Unit{};
  return support::err(last_error());
}

// Bindings survive reset. Skipping the clear when nothing was bound since the last one avoids
// touching every parameter again.
void Statement::clear_bindings() {
  if (!bound_) return;
  sqlite3_clear_bindings(statement_);
  bound_ = false;
}

// Unlike step(), an interruption here resets the statement, so it can be reused at once.
Result<Unit> Statement::run() {
  // step() in a loop, without a result record per step.
  int rc = SQLITE_ROW;
  while (rc == SQLITE_ROW) {
    if (support::interruption::stop_requested()) {
      sqlite3_reset(statement_);
      return support::err(interrupted_error());
    }
    rc = sqlite3_step(statement_);
  }
  if (rc != SQLITE_DONE) {
    // The error is copied before the reset, which may change what the connection reports.
    SqliteError error = last_error();
    sqlite3_reset(statement_);
    return support::err(std::move(error));
  }
  // On success, the result is whatever the reset itself reports.
  return reset();
}

int Statement::column_count() const { return sqlite3_column_count(statement_); }

// SQLite gives a null name for a column out of range; this becomes an empty view.
std::string_view Statement::column_name(int column) const {
  const char* name = sqlite3_column_name(statement_, column);
  return name != nullptr ? std::string_view(name) : std::string_view();
}

ColumnType Statement::column_type(int column) const {
  return storage_class(sqlite3_column_type(statement_, column));
}

std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(statement_, column); }

double Statement::column_double(int column) const { return sqlite3_column_double(statement_, column); }

// Text is fetched before its byte count, so the count measures the converted UTF-8 text. A NULL
// cell gives an empty view, the same as empty text; use column_type to tell them apart.
std::string_view Statement::column_text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (text == nullptr) return {};
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

// A zero-length blob also comes back as a null pointer, so it gives an empty span just like NULL.
std::span<const std::byte> Statement::column_blob(int column) const {
  const auto* blob = static_cast<const std::byte*>(sqlite3_column_blob(statement_, column));
  if (blob == nullptr) return {};
  return std::span<const std::byte>(blob, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::size_t Statement::column_bytes(int column) const {
  return static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
}

// The range check comes first so column_type never sees an invalid column. An example message:
// "column 2 (path) holds Null, expected Text".
Result<Unit> Statement::expect(int column, ColumnType expected, bool null_allowed) const {
  if (column < 0 || column >= column_count()) {
    return support::err(SqliteError{SQLITE_RANGE, "column " + std::to_string(column) + " is out of range"});
  }
  const ColumnType found = column_type(column);
  if (found == expected || (null_allowed && found == ColumnType::Null)) return Unit{};
  return support::err(SqliteError{
      SQLITE_MISMATCH, "column " + std::to_string(column) + " (" + std::string(column_name(column)) + ") holds " +
                           std::string(column_type_name(found)) + ", expected " +
                           std::string(column_type_name(expected))});
}

// No conversion is done: a Real 1.0 or a Text "1" fails with SQLITE_MISMATCH.
Result<std::int64_t> Statement::read_int64(int column) const {
  if (auto ok = expect(column, ColumnType::Integer, false); !ok) return support::err(std::move(ok).error());
  return column_int64(column);
}

Result<std::optional<std::int64_t>> Statement::read_optional_int64(int column) const {
  if (auto ok = expect(column, ColumnType::Integer, true); !ok) return support::err(std::move(ok).error());
  // The expect check has already passed, so the cell is either NULL or an Integer.
  if (column_type(column) == ColumnType::Null) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(column_int64(column));
}

// Only 0 and 1 are accepted; for example, 2 fails with "holds 2, expected 0 or 1".
Result<bool> Statement::read_bool(int column) const {
  if (auto ok = expect(column, ColumnType::Integer, false); !ok) return support::err(std::move(ok).error());
  const std::int64_t value = column_int64(column);
  if (value == 0 || value == 1) return value == 1;
  return support::err(SqliteError{SQLITE_MISMATCH, "column " + std::to_string(column) + " (" +
                                                       std::string(column_name(column)) + ") holds " +
                                                       std::to_string(value) + ", expected 0 or 1"});
}

// The text is copied, so the result outlives the next step.
Result<std::string> Statement::read_text(int column) const {
  if (auto ok = expect(column, ColumnType::Text, false); !ok) return support::err(std::move(ok).error());
  return std::string(column_text(column));
}

Result<std::string_view> Statement::read_text_view(int column) const {
  if (auto ok = expect(column, ColumnType::Text, false); !ok) return support::err(std::move(ok).error());
  return column_text(column);
}

// NULL becomes an empty optional, which is distinct from an empty text view.
Result<std::optional<std::string_view>> Statement::read_optional_text_view(int column) const {
  if (auto ok = expect(column, ColumnType::Text, true); !ok) return support::err(std::move(ok).error());
  if (column_type(column) == ColumnType::Null) return std::optional<std::string_view>();
  return std::optional<std::string_view>(column_text(column));
}

Result<std::optional<std::string>> Statement::read_optional_text(int column) const {
  if (auto ok = expect(column, ColumnType::Text, true); !ok) return support::err(std::move(ok).error());
  if (column_type(column) == ColumnType::Null) return std::optional<std::string>();
  return std::optional<std::string>(std::string(column_text(column)));
}

}  // namespace vorlen::memory::engine::sqlite
