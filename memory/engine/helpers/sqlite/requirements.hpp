// What the memory index needs of the SQLite it is built and linked against.
#pragma once

#include <sqlite3.h>

namespace vorlen::memory::engine::sqlite {

// Aggregate FILTER (3.30), PRAGMA trusted_schema (3.31) and the default of
// 32766 host parameters (3.32).
inline constexpr int kMinimumVersionNumber = 3032000;

// The largest list-item insert binds 1000 rows of 18 values.
inline constexpr int kMinimumVariableLimit = 18000;

static_assert(SQLITE_VERSION_NUMBER >= kMinimumVersionNumber,
              "the memory index needs the headers of SQLite 3.32.0 or later");

}  // namespace vorlen::memory::engine::sqlite
