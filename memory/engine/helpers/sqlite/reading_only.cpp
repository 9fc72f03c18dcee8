// Restricting a connection to reading: SQLite's defensive mode and an authorizer.
#include "memory/engine/helpers/sqlite/reading_only.hpp"

namespace vorlen::memory::engine::sqlite {
namespace {

// One argument gives an address inside the library, two register a tokenizer
// at any address; loading an extension runs any code.
bool forbidden_function(const char* name) {
  return name != nullptr && (sqlite3_stricmp(name, "fts3_tokenizer") == 0 || sqlite3_stricmp(name, "load_extension") == 0);
}

bool schema_table(const char* name) {
  return name != nullptr && (sqlite3_stricmp(name, "sqlite_master") == 0 || sqlite3_stricmp(name, "sqlite_temp_master") == 0);
}

int authorize(void*, int action, const char* first, const char* second, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      return forbidden_function(second) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_UPDATE:
      // SQLite asks this while it declares the columns of a table-valued
      // function such as json_each. A real update of the schema table cannot
      // run: the caller's text is a sub-select, a statement after it is
      // refused, and the defensive, query-only connection writes nothing.
      return schema_table(first) ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_DENY;
  }
}

Result<Unit> configure(Connection& connection, int option, int value) {
  int now = -1;
  const int rc = sqlite3_db_config(connection.handle(), option, value, &now);
  if (rc != SQLITE_OK) return support::err(SqliteError{rc, sqlite3_errstr(rc)});
  if (now != value) return support::err(SqliteError{SQLITE_ERROR, "database configuration was not applied"});
  return Unit{};
}

}  // namespace

Result<Unit> allow_reading_only(Connection& connection) {
  if (auto done = configure(connection, SQLITE_DBCONFIG_DEFENSIVE, 1); !done) return done;
  if (auto done = configure(connection, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0); !done) return done;
  const int rc = sqlite3_set_authorizer(connection.handle(), authorize, nullptr);
  if (rc != SQLITE_OK) return support::err(SqliteError{rc, sqlite3_errstr(rc)});
  return Unit{};
}

}  // namespace vorlen::memory::engine::sqlite
