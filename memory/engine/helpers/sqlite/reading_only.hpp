// Restricting a connection to reading: SQLite's defensive mode and an authorizer.
#pragma once

#include "memory/engine/helpers/sqlite/connection.hpp"

namespace vorlen::memory::engine::sqlite {

// Switches on SQLite's defensive configuration, switches off the
// registration of tokenizers by pointer (two-argument fts3_tokenizer), and
// installs an authorizer that lets statements read tables and table-valued
// functions, run recursive common table expressions and call functions,
// except fts3_tokenizer and load_extension; every other action (pragmas
// included, also those behind pragma table-valued functions) is denied.
// Meant for a connection whose statements come from the caller.
Result<Unit> allow_reading_only(Connection& connection);

}  // namespace vorlen::memory::engine::sqlite
