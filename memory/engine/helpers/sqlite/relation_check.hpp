// Whether a relation of a database someone else may have written is exactly the one the memory schema creates.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/engine/helpers/sqlite/connection.hpp"

namespace vorlen::memory::engine::sqlite {

// One row of sqlite_master, without its root page.
struct SchemaObject {
  std::string type;
  std::string name;
  std::string table;
  // NULL for the indexes SQLite makes for keys and unique columns.
  std::optional<std::string> sql;
  friend bool operator==(const SchemaObject&, const SchemaObject&) = default;
};

// The rows of `schema`.sqlite_master that define `relation`: its own row and
// those of the indexes and triggers on it, names compared as SQLite compares
// them (ASCII letters in any case), in the order of type, then name.
Result<std::vector<SchemaObject>> relation_objects(Connection& connection, std::string_view relation,
                                                   std::string_view schema = "main");

// Succeeds when `relation` in schema `schema` ("main", or the name of an
// attached database) has exactly the sqlite_master rows that running the
// memory schema text gives it (same type, names and SQL text), so that
// reading it runs only our own definitions. A view or another table in its
// place, a changed definition, or an index or trigger that the text does not
// create fail with the access layer's error "{relation} is not as the memory
// schema creates it"; a failure to read sqlite_master is SQLite's own error.
Result<Unit> check_relation(Connection& connection, std::string_view relation, std::string_view schema = "main");

// The same comparison for objects already read with relation_objects.
Result<Unit> check_relation_objects(std::string_view relation, const std::vector<SchemaObject>& found);

}  // namespace vorlen::memory::engine::sqlite
