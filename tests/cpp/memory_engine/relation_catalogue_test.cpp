// The relation catalogue: its entries, lookup by name, and agreement with the real schema.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "memory/engine/helpers/reporting/schema_metadata.hpp"
#include "memory/engine/helpers/sqlite/file_uri.hpp"
#include "memory/engine/main/memory_relation_schema.hpp"
#include "memory/engine/main/memory_schema.hpp"
#include "test_database.hpp"

namespace vorlen::memory::engine {
namespace {

using testing::insert_document;
using testing::insert_link;
using testing::run;

// Reads the whole file in binary, so snapshots taken before and after can be compared byte for
// byte.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string bare(std::string_view name) { return std::string(name.substr(schema_metadata::kSchemaPrefix.size())); }

TEST(RelationCatalogue, TwentyRelationsInProbeOrderWithVersions) {
  const MemorySchema schema = memory_schema();
  EXPECT_EQ(schema.schema_version, 3u);
  EXPECT_EQ(schema.parser_contract_version, 1u);
  // Probe order matters: the first six entries are tables and the remaining fourteen are views.
  const std::vector<std::string> expected = {
      "documents",     "sections",          "list_items",      "links",         "tags",
      "skill_files",   "current_documents", "tasks",           "current_tasks", "archived_tasks",
      "task_phases",   "checkboxes",        "task_checkboxes", "relationships", "task_dependencies",
      "blocked_tasks", "notes",             "decisions",       "skills",        "broken_links"};
  // ASSERT rather than EXPECT, so the loop below never indexes past the end of schema.relations.
  ASSERT_EQ(schema.relations.size(), expected.size());
  std::size_t tables = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const MemorySchemaRelation& relation = schema.relations[i];
    EXPECT_EQ(relation.name, "memory." + expected[i]);
    EXPECT_EQ(relation.kind, i < 6 ? "table" : "view") << relation.name;
    tables += relation.kind == "table";
    // Every relation and column description must end with a period, and no column description may
    // be empty.
    EXPECT_TRUE(relation.description.ends_with(".")) << relation.name;
    for (const MemorySchemaColumn& column : relation.columns) {
      EXPECT_TRUE(column.description.ends_with(".")) << relation.name << "." << column.name;
      EXPECT_FALSE(column.description.empty());
    }
  }
  EXPECT_EQ(tables, 6u);
}

TEST(RelationCatalogue, FindRelationByBareOrQualifiedNameOnly) {
  // Lookup takes either the bare name or the "memory."-qualified name, in exact case.
  const auto documents = memory_relation_schema("documents");
  ASSERT_TRUE(documents.has_value());
  EXPECT_EQ(documents->name, "memory.documents");
  EXPECT_EQ(documents->columns.size(), 20u);
  const auto qualified = memory_relation_schema("memory.documents");
  ASSERT_TRUE(qualified.has_value());
  EXPECT_EQ(qualified->name, documents->name);
  // Equal data() pointers show that both lookups return the same column storage.
  EXPECT_EQ(qualified->columns.data(), documents->columns.data());

  const auto list_items = memory_relation_schema("list_items");
  ASSERT_TRUE(list_items.has_value());
  EXPECT_EQ(list_items->kind, "table");
  EXPECT_EQ(list_items->columns.size(), 19u);

  // Rejected: any case change, leading or trailing spaces, a bare prefix, an empty name, a doubled
  // prefix, and names that are not in the catalogue.
  for (const char* name : {"Documents", "memory.Documents", "MEMORY.documents", " documents", "documents ",
                           "memory.", "", "memory.memory.documents", "meta", "_document_keys", "_list_items",
                           "memory.meta", "memory"}) {
    EXPECT_FALSE(memory_relation_schema(name).has_value()) << "'" << name << "'";
  }
}

TEST(RelationCatalogue, SkillsEndWithTheirDerivedColumns) {
  const auto skills = memory_relation_schema("skills");
  ASSERT_TRUE(skills.has_value());
  ASSERT_EQ(skills->columns.size(), 22u);
  // The two derived columns must stay last, at indexes 20 and 21, and neither is nullable.
  const MemorySchemaColumn& count = skills->columns[20];
  const MemorySchemaColumn& eligible = skills->columns[21];
  EXPECT_EQ(count.name, "support_file_count");
  EXPECT_EQ(count.type, "BIGINT");
  EXPECT_FALSE(count.nullable);
  EXPECT_EQ(eligible.name, "install_eligible");
  EXPECT_EQ(eligible.type, "BOOLEAN");
  EXPECT_FALSE(eligible.nullable);
  EXPECT_EQ(eligible.description, "Whether the complete skill is installable.");
  EXPECT_EQ(skills->columns[0].description, "Stable skill identity.");
}

// Descriptions that differ from a column's default in some lists.
TEST(RelationCatalogue, ListSpecificDescriptions) {
  // Names a column whose description in one relation must differ from its default.
  struct Case {
    const char* relation;
    const char* column;
    const char* description;
  };
  const Case cases[] = {
      {"sections", "ordinal", "Stable section ordinal within the document."},
      {"list_items", "ordinal", "Stable item ordinal within the document."},
      {"checkboxes", "artifact_kind", "Owning document artifact kind."},
      {"checkboxes", "raw_markdown", "Exact item Markdown."},
      {"relationships", "explicit", "Whether the relationship was authored."},
      {"task_dependencies", "ordinal", "Stable link ordinal within the task."},
      {"task_dependencies", "source_title", "Source task title."},
      {"task_dependencies", "source_artifact_kind", "Source document artifact kind."},
      {"links", "explicit", "Whether the edge was explicitly authored."},
      {"tags", "raw_source", "Exact authored tag source."},
      {"skill_files", "content_sha256", "Complete support-file content hash."},
      {"documents", "git_tracking", "Git visibility classification."},
      {"skill_files", "git_tracking", "Git visibility classification."},
      {"task_phases", "document_identity", "Owning task identity."},
  };
  // A column must also be found, so a renamed column fails instead of skipping the check.
  for (const Case& c : cases) {
    const auto relation = memory_relation_schema(c.relation);
    ASSERT_TRUE(relation.has_value()) << c.relation;
    bool found = false;
    for (const MemorySchemaColumn& column : relation->columns) {
      if (column.name != c.column) continue;
      found = true;
      EXPECT_EQ(column.description, c.description) << c.relation << "." << c.column;
    }
    EXPECT_TRUE(found) << c.relation << "." << c.column;
  }
}

// Writes an index file with at least one row behind every documented relation.
void write_populated_index(const std::string& path) {
  auto db = testing::fresh_index(path);
  // The list item below takes byte offsets into this text. Its multi-byte characters make a
  // character-based slice of raw_markdown give a different result from a byte slice.
  const std::string text = "# A\n\n## Phase 1: Go\n\n- [x] d\xC3\xA9j\xC3\xA0 vu\n";
  insert_document(db, {.identity = "task:a", .raw_markdown = text});
  insert_document(db, {.identity = "task:b", .lifecycle = "completed", .archived = true});
  insert_document(db, {.identity = "note:c", .artifact_kind = "note"});
  insert_document(db, {.identity = "decision:d", .artifact_kind = "decision"});
  insert_document(db, {.identity = "skill:e", .artifact_kind = "skill"});
  // Link 1 resolves to task:b and link 2 is unresolved, so views over resolved and broken links
  // both get rows.
  insert_link(db, {.document_identity = "task:a", .ordinal = 1, .resolved_document_identity = "task:b"});
  insert_link(db, {.document_identity = "task:a", .ordinal = 2, .resolution_status = "unresolved"});
  // Values are bound positionally. The sixteen placeholders must match the table's column count
  // and order.
  run(db, "INSERT INTO sections VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)",
      "task:a", std::uint64_t{1}, std::uint64_t{1}, std::uint64_t{2}, "Phase 1: Go", "phase-1-go", "A > Phase 1: Go",
      "phase", "1", "Go", "## Phase 1: Go\n", "Phase 1: Go", std::uint64_t{5}, std::uint64_t{21}, std::uint64_t{3},
      std::uint64_t{4});
  run(db, "INSERT INTO tags VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", "task:a", std::uint64_t{1},
      std::uint64_t{1}, "go", "#go", std::uint64_t{3}, std::uint64_t{0}, std::uint64_t{3}, std::uint64_t{3},
      std::uint64_t{4});
  run(db, "INSERT INTO skill_files VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)", "skill:e",
      ".ai/skills/e/x.txt", "/repo/.ai/skills/e/x.txt", "x.txt", std::string(64, 'c'), std::uint64_t{1},
      std::int64_t{1}, std::nullopt, "tracked", false, true);
  // Key 0 stands for task:a, and the _list_items row refers to its document by that key.
  run(db, "INSERT INTO _document_keys VALUES (?1, ?2)", std::uint64_t{0}, "task:a");
  const std::uint64_t start = text.find("- [x]");
  run(db,
      "INSERT INTO _list_items VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
      "?18)",
      std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1}, std::nullopt, 0, std::uint64_t{0}, std::nullopt,
      std::uint64_t{text.size()}, "d\xC3\xA9j\xC3\xA0 vu", std::uint64_t{5}, start, std::uint64_t{text.size()},
      std::uint64_t{5}, std::uint64_t{6}, "[x]", "done", std::nullopt, std::nullopt);
  // Closing before returning makes every write reach the file before the test snapshots it.
  auto closed = db.close();
  ASSERT_TRUE(closed.ok()) << closed.error().message;
}

// A query connection as the read-only query path makes it: an in-memory
// database, the index attached read-only, query_only and an untrusted schema.
sqlite::Connection attach_read_only(const std::string& path) {
  // The in-memory main database receives no index writes; the index is reached only through the
  // attachment.
  auto opened = sqlite::Connection::open(":memory:", sqlite::kOpenReadWriteCreate);
  EXPECT_TRUE(opened.ok());
  sqlite::Connection db = std::move(opened).value();
  // The test path contains a space, "?", "#" and "%", which the read-only URI must carry without
  // changing the file it names.
  const auto uri = sqlite::read_only_file_uri(path);
  EXPECT_TRUE(uri.has_value());
  run(db, "ATTACH DATABASE ?1 AS memory", *uri);
  // With query_only on and trusted_schema off, every view must still evaluate, as the loop below
  // checks.
  testing::exec(db, "PRAGMA query_only = ON; PRAGMA trusted_schema = OFF;");
  return db;
}

TEST(RelationCatalogue, EveryRelationAnswersThroughARestrictedAttachment) {
  testing::TemporaryDirectory directory;
  const std::string path = (directory.path() / "index db?#%.sqlite").string();
  write_populated_index(path);
  // Snapshot of the index bytes, so that any write through the connection becomes visible.
  const std::string before = read_file(path);
  auto db = attach_read_only(path);
  EXPECT_EQ(testing::rows(db, "PRAGMA trusted_schema"), std::vector<std::string>{"0"});

  // Each relation must expose its documented column names in order and return at least one row
  // from the populated index.
  for (const MemorySchemaRelation& relation : schema_metadata::relations()) {
    auto prepared = db.prepare("SELECT * FROM " + std::string(relation.name));
    ASSERT_TRUE(prepared.ok()) << relation.name << ": " << prepared.error().message;
    sqlite::Statement& statement = *prepared;
    std::vector<std::string> names;
    for (int i = 0; i < statement.column_count(); ++i) names.emplace_back(statement.column_name(i));
    std::vector<std::string> documented;
    for (const MemorySchemaColumn& column : relation.columns) documented.emplace_back(column.name);
    EXPECT_EQ(names, documented) << relation.name;
    std::size_t count = 0;
    for (;;) {
      auto stepped = statement.step();
      ASSERT_TRUE(stepped.ok()) << relation.name << ": " << stepped.error().message;
      // step yields true while a row is available and false when done.
      if (!*stepped) break;
      ++count;
    }
    EXPECT_GT(count, 0u) << relation.name;
  }
  // The slice of multi-byte text works under the untrusted schema too.
  EXPECT_EQ(testing::rows(db, "SELECT raw_markdown FROM memory.list_items"),
            std::vector<std::string>{"- [x] d\xC3\xA9j\xC3\xA0 vu\n"});

  // A write through the attachment must be refused.
  auto write = db.exec("INSERT INTO memory.meta VALUES (4, 1)");
  EXPECT_FALSE(write.ok());
  auto closed = db.close();
  EXPECT_TRUE(closed.ok());
  // The index bytes are unchanged, and the directory holds only the index file, so no journal or
  // temporary file remains.
  EXPECT_EQ(read_file(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);
}

// Declared types and nullability agree with the database wherever it declares them.
TEST(RelationCatalogue, TypesAndNullabilityMatchTheDatabase) {
  auto db = testing::fresh_index();
  // View columns that are expressions have no declared type in SQLite.
  const std::set<std::string> computed = {
      "list_items.kind",          "list_items.heading_path",         "list_items.raw_markdown",
      "checkboxes.kind",          "checkboxes.heading_path",         "checkboxes.raw_markdown",
      "task_checkboxes.kind",     "task_checkboxes.heading_path",    "task_checkboxes.raw_markdown",
      "skills.support_file_count", "skills.install_eligible",        "task_dependencies.dependency_state"};
  // Nullability is checked only for these tables; list_items is left out.
  const std::set<std::string> plain_tables = {"documents", "sections", "links", "tags", "skill_files"};
  std::set<std::string> seen_computed;
  for (const MemorySchemaRelation& relation : schema_metadata::relations()) {
    const std::string name = bare(relation.name);
    const auto info = testing::rows(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_xinfo('" + name + "')");
    ASSERT_EQ(info.size(), relation.columns.size()) << name;
    for (std::size_t i = 0; i < info.size(); ++i) {
      const MemorySchemaColumn& column = relation.columns[i];
      std::vector<std::string> fields;
      std::size_t at = 0;
      // Splits on '|'. The final push adds the field after the last bar, giving four fields.
      for (std::size_t bar; (bar = info[i].find('|', at)) != std::string::npos; at = bar + 1) {
        fields.push_back(info[i].substr(at, bar - at));
      }
      fields.push_back(info[i].substr(at));
      ASSERT_EQ(fields.size(), 4u);
      EXPECT_EQ(fields[0], column.name) << name;
      const std::string qualified = name + "." + std::string(column.name);
      // An empty declared type is allowed only for a listed computed column. The column is also
      // recorded, for the check at the end.
      if (fields[1].empty()) {
        EXPECT_TRUE(computed.count(qualified)) << qualified << " has no declared type";
        seen_computed.insert(qualified);
      } else {
        EXPECT_EQ(fields[1], column.type) << qualified;
      }
      if (plain_tables.count(name)) {
        // A column counts as required if it is NOT NULL or part of the primary key (pk not "0").
        // The catalogue must then report it as non-nullable.
        const bool required = fields[2] == "1" || fields[3] != "0";
        EXPECT_EQ(column.nullable, !required) << qualified;
      }
    }
  }
  // Every listed computed column must actually occur, so the set cannot keep stale names.
  EXPECT_EQ(seen_computed, computed);
}

}  // namespace
}  // namespace vorlen::memory::engine
