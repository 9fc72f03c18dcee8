// Opening a published index read-only, and preparing the statements that read its stored relations.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::read_only_index {

template <typename T>
using Result = support::Result<T, MemoryIndexError>;

// A regular file, links followed. A path holding a NUL names no file at all.
bool names_regular_file(const std::filesystem::path& path);

// MissingDatabase unless the path names a regular file (nothing is opened
// then); else the file opened read-only (no create, no URI names), failing as
// Sqlite with `open_context`.
Result<sqlite::Connection> open(const std::filesystem::path& database_path, ContextPhrase open_context);

// The one place where a reader of a published index prepares a statement over
// its stored relations. Each relation the statement reads must first be exactly
// the table the memory schema creates: an index this call did not write may hold
// views or triggers in their place whose reading never ends.
sqlite::Result<sqlite::Statement> prepare(sqlite::Connection& connection, std::string_view sql,
                                          std::initializer_list<std::string_view> relations);

}  // namespace vorlen::memory::engine::read_only_index
