// The access layer's own messages.
#include "memory/engine/helpers/sqlite/sqlite_error.hpp"

#include <sqlite3.h>

namespace vorlen::memory::engine::sqlite {

// Uses SQLite's generic text for SQLITE_INTERRUPT, which belongs to no connection, so it can be
// reported even when no statement failed.
SqliteError interrupted_error() { return SqliteError{SQLITE_INTERRUPT, sqlite3_errstr(SQLITE_INTERRUPT)}; }

// For example, given 2 and needed 3 gives "... Got 2, needed 3".
std::string wrong_parameter_count_message(std::uint64_t given, std::uint64_t needed) {
  return "Wrong number of parameters passed to query. Got " + std::to_string(given) + ", needed " +
         std::to_string(needed);
}

}  // namespace vorlen::memory::engine::sqlite
