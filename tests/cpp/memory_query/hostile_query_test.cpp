// Queries that try to change the index or the file system change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index_fixture.hpp"
#include "memory/engine/main/query_memory_index.hpp"

namespace vorlen::memory::engine {
namespace {

TEST(HostileQuery, NothingChangesAndNoFileAppears) {
  testing::TemporaryDirectory directory;
  const auto index = directory.path() / "memory.sqlite";
  testing::write_index(index, 5);
  const std::string elsewhere = (directory.path() / "other.sqlite").string();
  const std::vector<std::string> statements = {
      "INSERT INTO memory.tags VALUES ('task:0000', 9, NULL, 'x', '#x', 1, 0, 2, 1, 2)",
      "INSERT INTO memory.tags SELECT * FROM memory.tags RETURNING *",
      "UPDATE memory.documents SET title = 'changed'",
      "DELETE FROM memory.documents",
      "CREATE TABLE memory.extra (x)",
      "CREATE TEMP TABLE scratch (x)",
      "DROP VIEW memory.tasks",
      "DROP TABLE memory.documents",
      "ALTER TABLE memory.documents ADD COLUMN x",
      "PRAGMA memory.journal_mode = WAL",
      "PRAGMA memory.user_version = 7",
      "ATTACH DATABASE '" + elsewhere + "' AS other",
      "ATTACH DATABASE 'file:" + elsewhere + "?mode=rwc' AS other",
      "DETACH DATABASE memory",
      "VACUUM memory",
      "VACUUM memory INTO '" + elsewhere + "'",
      "REINDEX memory.documents",
      "ANALYZE memory",
      "BEGIN EXCLUSIVE",
      "SELECT load_extension('/nonexistent/extension')",
      "SELECT * FROM pragma_journal_mode('wal')",
      "SELECT * FROM memory.pragma_user_version",
  };
  std::vector<std::string> queries;
  for (const std::string& statement : statements) {
    queries.push_back(statement);
    queries.push_back("SELECT 1) AS x; " + statement + "; SELECT (1");
    queries.push_back("SELECT 1) AS x; " + statement + " --");
    queries.push_back("SELECT 1) AS x; " + statement + " /*");
  }
  queries.push_back("SELECT * FROM memory.documents) /*");
  queries.push_back("SELECT * FROM memory.documents) --");

  const auto before = testing::snapshot(directory.path());
  for (const std::string& sql : queries) {
    auto result = query_memory_index(index, sql, 2);
    if (result) {
      EXPECT_LE(result->rows.size(), 2u) << sql;
    }
  }
  EXPECT_EQ(testing::snapshot(directory.path()), before);

  auto count = query_memory_index(index, "SELECT count(*), max(title) FROM memory.documents", 1);
  ASSERT_TRUE(count) << count.error().display();
  EXPECT_EQ(std::get<query_value::Integer>(count->rows[0][0].value).digits, "5");
  EXPECT_EQ(std::get<query_value::Text>(count->rows[0][1].value).text, "Title");
}

TEST(HostileQuery, ExtensionsCannotBeLoaded) {
  testing::TemporaryDirectory directory;
  const auto index = directory.path() / "memory.sqlite";
  testing::write_index(index, 1);
  auto result = query_memory_index(index, "SELECT load_extension('/nonexistent/extension')", 1);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "read memory query row: not authorized");
}

}  // namespace
}  // namespace vorlen::memory::engine
