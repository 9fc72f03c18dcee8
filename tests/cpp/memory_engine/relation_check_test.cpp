// The check that a relation is exactly the one the memory schema creates.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "memory/engine/helpers/sqlite/relation_check.hpp"
#include "test_database.hpp"

namespace vorlen::memory::engine::sqlite {
namespace {

// All eight tables of the schema and four of its views; each one must pass the check both in the
// main schema and under an attached schema name.
constexpr const char* kRelations[] = {"meta", "_document_keys", "documents", "sections", "_list_items", "links",
                                      "tags", "skill_files", "list_items", "current_documents", "skills",
                                      "broken_links"};

TEST(RelationCheck, AFreshSchemaIsOursInMainAndWhenAttached) {
  testing::TemporaryDirectory directory;
  const std::string file = (directory.path() / "index.sqlite").string();
  { Connection index = testing::fresh_index(file); }
  Connection main = testing::fresh_index();
  Connection other = testing::fresh_index();
  // Attaching the file as "memory" means the third argument of check_relation is exercised with a
  // schema other than main.
  testing::exec(other, "ATTACH DATABASE '" + file + "' AS memory");
  for (const char* relation : kRelations) {
    EXPECT_TRUE(check_relation(main, relation)) << relation;
    EXPECT_TRUE(check_relation(other, relation, "memory")) << relation;
  }
  // The key indexes SQLite makes belong to the table.
  auto objects = relation_objects(main, "documents");
  ASSERT_TRUE(objects);
  ASSERT_GE(objects->size(), 2u);
  // SQLite stores its automatic key indexes with a NULL sql, so the first object has no text. The
  // table itself comes last in the list.
  EXPECT_EQ((*objects)[0].type, "index");
  EXPECT_FALSE((*objects)[0].sql.has_value());
  EXPECT_EQ(objects->back().type, "table");
}

TEST(RelationCheck, AnythingElseIsNot) {
  // Each case pairs a relation with the statements that change it in a fresh index. An empty
  // change leaves the schema as created, so "something_else" fails only because it does not exist.
  // The "notes" case recreates the view as NOTES, which SQLite treats as the same name, with a
  // different definition.
  const std::pair<std::string, std::string> cases[] = {
      {"documents", "DROP TABLE documents; CREATE VIEW documents AS SELECT 1 AS identity"},
      {"documents", "DROP TABLE documents; CREATE TABLE documents (identity)"},
      {"documents", "CREATE TRIGGER spy AFTER DELETE ON documents BEGIN SELECT 1; END"},
      {"tags", "CREATE INDEX extra ON tags (name)"},
      {"links", "ALTER TABLE links ADD COLUMN extra"},
      {"meta", "DROP TABLE meta"},
      {"notes", "DROP VIEW notes; CREATE VIEW NOTES AS SELECT * FROM documents"},
      {"skills", "DROP VIEW skills; CREATE VIEW skills AS SELECT * FROM documents"},
      {"something_else", ""},
  };
  for (const auto& [relation, change] : cases) {
    Connection db = testing::fresh_index();
    if (!change.empty()) testing::exec(db, change);
    auto checked = check_relation(db, relation);
    ASSERT_FALSE(checked) << change;
    // The same message is expected whether the relation is missing, replaced, extended or given an
    // extra trigger or index.
    EXPECT_EQ(checked.error().message, relation + " is not as the memory schema creates it") << change;
  }
  // Other relations keep passing: a change is charged to the relation it touches.
  Connection db = testing::fresh_index();
  // The trigger is attached to documents, so it counts against documents and not against sections.
  testing::exec(db, "CREATE TRIGGER spy AFTER DELETE ON documents BEGIN SELECT 1; END");
  EXPECT_TRUE(check_relation(db, "sections"));
}

TEST(RelationCheck, NamesAreComparedAsSqliteComparesThem) {
  Connection db = testing::fresh_index();
  // SQLite matches relation names without regard to case, so "Documents" passes.
  EXPECT_TRUE(check_relation(db, "Documents"));
  auto missing = check_relation(db, "documents", "nowhere");
  ASSERT_FALSE(missing);
  // A schema name that is not attached surfaces SQLite's own error, which shows the check reads
  // that schema's sqlite_master.
  EXPECT_EQ(missing.error().message, "no such table: nowhere.sqlite_master");
}

}  // namespace
}  // namespace vorlen::memory::engine::sqlite
