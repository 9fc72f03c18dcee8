// What an existing index says it holds, and whether it can be trusted as it is.
#include "memory/engine/helpers/synchronisation/stored_index.hpp"

#include <sys/stat.h>

#include <string>
#include <utility>

#include "memory/engine/helpers/reporting/schema_metadata.hpp"
#include "memory/engine/helpers/sqlite/relation_check.hpp"

namespace vorlen::memory::engine::synchronisation {
namespace {

// A regular file, links followed. A path holding a NUL names no file at all.
bool names_regular_file(const std::filesystem::path& path) {
  const std::string& native = path.native();
  if (native.empty() || native.find('\0') != std::string::npos) return false;
  struct stat status {};
  return ::stat(native.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Every row of `sql` as a fact built from its text cells by `make`.
template <typename Make>
sqlite::Result<std::vector<SourceFact>> read_facts(sqlite::Connection& connection, std::string_view table,
                                                    std::string_view sql, int columns, Make make) {
  if (auto ours = sqlite::check_relation(connection, table); !ours) return support::err(std::move(ours).error());
  auto prepared = connection.prepare(sql);
  if (!prepared) return support::err(std::move(prepared).error());
  sqlite::Statement& statement = *prepared;
  std::vector<SourceFact> facts;
  std::vector<std::string> cells(static_cast<std::size_t>(columns));
  for (;;) {
    auto stepped = statement.step();
    if (!stepped) return support::err(std::move(stepped).error());
    if (!*stepped) break;
    for (int i = 0; i < columns; ++i) {
      auto text = statement.read_text(i);
      if (!text) return support::err(std::move(text).error());
      cells[static_cast<std::size_t>(i)] = std::move(text).value();
    }
    facts.push_back(make(cells));
  }
  return facts;
}

sqlite::Result<std::pair<std::int64_t, std::int64_t>> read_versions(sqlite::Connection& connection) {
  if (auto ours = sqlite::check_relation(connection, "meta"); !ours) return support::err(std::move(ours).error());
  auto prepared = connection.prepare(kVersionQuery);
  if (!prepared) return support::err(std::move(prepared).error());
  auto stepped = prepared->step();
  if (!stepped) return support::err(std::move(stepped).error());
  if (!*stepped) return support::err(sqlite::SqliteError{SQLITE_ERROR, "meta has no row"});
  auto schema = prepared->read_int64(0);
  if (!schema) return support::err(std::move(schema).error());
  auto contract = prepared->read_int64(1);
  if (!contract) return support::err(std::move(contract).error());
  return std::pair{*schema, *contract};
}

sqlite::Result<StoredIndex> read_stored(sqlite::Connection& connection) {
  StoredIndex stored;
  auto documents = read_documents(connection);
  if (!documents) return support::err(std::move(documents).error());
  stored.documents = std::move(documents).value();
  auto skill_files = read_skill_files(connection);
  if (!skill_files) return support::err(std::move(skill_files).error());
  stored.skill_files = std::move(skill_files).value();
  for (auto [table, out] : {std::pair{"documents", &stored.document_count}, std::pair{"sections", &stored.section_count},
                            std::pair{"links", &stored.link_count}}) {
    auto counted = count(connection, table);
    if (!counted) return support::err(std::move(counted).error());
    *out = *counted;
  }
  return stored;
}

// Every documented relation is ours and still compiles: a dropped view, one
// whose table went away, or one defined otherwise fails here. The statements
// are never run, and a definition that is not ours is not even prepared.
bool relations_prepare(sqlite::Connection& connection) {
  for (const MemorySchemaRelation& relation : schema_metadata::relations()) {
    std::string_view name = relation.name;
    if (name.starts_with(schema_metadata::kSchemaPrefix)) name.remove_prefix(schema_metadata::kSchemaPrefix.size());
    if (!sqlite::check_relation(connection, name)) return false;
    if (!connection.prepare("SELECT * FROM " + std::string(name) + " LIMIT 0")) return false;
  }
  return true;
}

}  // namespace

sqlite::Result<std::vector<SourceFact>> read_documents(sqlite::Connection& connection) {
  return read_facts(connection, "documents", kStoredDocumentsQuery, 3, [](std::vector<std::string>& cells) {
    return SourceFact{cells[0], cells[0], std::move(cells[1]), std::move(cells[2])};
  });
}

sqlite::Result<std::vector<SourceFact>> read_skill_files(sqlite::Connection& connection) {
  return read_facts(connection, "skill_files", kStoredSkillFilesQuery, 4, [](std::vector<std::string>& cells) {
    return SourceFact{skill_file_key(cells[0], cells[1]), cells[0], std::move(cells[2]), std::move(cells[3])};
  });
}

sqlite::Result<std::int64_t> count(sqlite::Connection& connection, std::string_view table) {
  if (auto ours = sqlite::check_relation(connection, table); !ours) return support::err(std::move(ours).error());
  auto prepared = connection.prepare("SELECT count(*) FROM " + std::string(table));
  if (!prepared) return support::err(std::move(prepared).error());
  auto stepped = prepared->step();
  if (!stepped) return support::err(std::move(stepped).error());
  if (!*stepped) return support::err(sqlite::SqliteError{SQLITE_ERROR, "count gave no row"});
  return prepared->read_int64(0);
}

Inspection inspect(const std::filesystem::path& database_path) {
  Inspection inspection;
  if (!names_regular_file(database_path)) return inspection;
  auto opened = sqlite::Connection::open(database_path.native(), sqlite::kOpenReadOnly);
  if (!opened) return inspection;
  sqlite::Connection& connection = *opened;

  // The three conditions are independent, but nothing more is read once the
  // answer cannot change: a lock that made the busy timeout run out once would
  // only make every later read wait as long again, and the relations matter
  // only to an index that is otherwise fresh.
  const auto versions = read_versions(connection);
  const bool locked = !versions && (versions.error().code & 0xFF) == SQLITE_BUSY;
  if (!locked) {
    if (auto stored = read_stored(connection)) inspection.stored = std::move(stored).value();
  }
  const bool accepted = versions && versions->first == kAcceptedSchemaVersion &&
                        versions->second == kAcceptedParserContractVersion;
  inspection.fresh = accepted && inspection.stored && relations_prepare(connection);
  (void)connection.close();
  return inspection;
}

}  // namespace vorlen::memory::engine::synchronisation
