// Whether a relation of a database someone else may have written is exactly the one the memory schema creates.
#include "memory/engine/helpers/sqlite/relation_check.hpp"

#include <utility>

#include "memory/engine/helpers/schema/schema_text.hpp"
#include "support/interruption.hpp"

namespace vorlen::memory::engine::sqlite {
namespace {

std::string quoted_identifier(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

Result<std::vector<SchemaObject>> read_objects(Statement& statement) {
  std::vector<SchemaObject> objects;
  for (;;) {
    auto stepped = statement.step();
    if (!stepped) return support::err(std::move(stepped).error());
    if (!*stepped) break;
    SchemaObject object;
    for (auto [column, out] : {std::pair{0, &object.type}, std::pair{1, &object.name}, std::pair{2, &object.table}}) {
      auto text = statement.read_text(column);
      if (!text) return support::err(std::move(text).error());
      *out = std::move(text).value();
    }
    auto sql = statement.read_optional_text(3);
    if (!sql) return support::err(std::move(sql).error());
    object.sql = std::move(sql).value();
    objects.push_back(std::move(object));
  }
  return objects;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

constexpr std::string_view kSelectObjects = "SELECT type, name, tbl_name, sql FROM ";
constexpr std::string_view kOfRelation =
    ".sqlite_master WHERE name = ?1 COLLATE NOCASE OR tbl_name = ?1 COLLATE NOCASE ORDER BY type, name";

bool never_stop(void*) { return false; }

// SQLite records a definition in a normalised form of the text that created
// it, so the expected rows come from running the text, once per process, and
// are kept as plain values that any thread may read. Work asked to stop must
// not leave a failed reference behind for every later call, so the making
// runs outside the caller's stop check.
const Result<std::vector<SchemaObject>>& reference() {
  static const Result<std::vector<SchemaObject>> made = []() -> Result<std::vector<SchemaObject>> {
    support::interruption::Scope uninterrupted(never_stop, nullptr);
    auto opened = Connection::open(":memory:", kOpenReadWriteCreate);
    if (!opened) return support::err(std::move(opened).error());
    if (auto created = opened->exec(kMemorySchemaSql); !created) return support::err(std::move(created).error());
    auto prepared = opened->prepare(std::string(kSelectObjects) + "main.sqlite_master ORDER BY type, name");
    if (!prepared) return support::err(std::move(prepared).error());
    return read_objects(*prepared);
  }();
  return made;
}

}  // namespace

Result<std::vector<SchemaObject>> relation_objects(Connection& connection, std::string_view relation,
                                                   std::string_view schema) {
  auto prepared = connection.prepare(std::string(kSelectObjects) + quoted_identifier(schema) + std::string(kOfRelation));
  if (!prepared) return support::err(std::move(prepared).error());
  Statement& statement = *prepared;
  if (auto bound = statement.bind_text(1, relation); !bound) return support::err(std::move(bound).error());
  return read_objects(statement);
}

Result<Unit> check_relation(Connection& connection, std::string_view relation, std::string_view schema) {
  auto found = relation_objects(connection, relation, schema);
  if (!found) return support::err(std::move(found).error());
  return check_relation_objects(relation, *found);
}

Result<Unit> check_relation_objects(std::string_view relation, const std::vector<SchemaObject>& found) {
  const auto& ours = reference();
  if (!ours) return support::err(ours.error());
  std::vector<SchemaObject> expected;
  for (const SchemaObject& object : *ours) {
    if (same_name(object.name, relation) || same_name(object.table, relation)) expected.push_back(object);
  }
  if (expected.empty() || found != expected) {
    return support::err(SqliteError{SQLITE_ERROR, std::string(relation) + " is not as the memory schema creates it"});
  }
  return Unit{};
}

}  // namespace vorlen::memory::engine::sqlite
