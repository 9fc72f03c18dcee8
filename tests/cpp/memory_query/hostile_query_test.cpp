// Queries that try to change the index or the file system change nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "index_fixture.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "memory/engine/main/query_memory_index.hpp"

namespace vorlen::memory::engine {
namespace {

TEST(HostileQuery, NothingChangesAndNoFileAppears) {
  testing::TemporaryDirectory directory;
  const auto index = directory.path() / "memory.sqlite";
  // Five task rows, which the count check at the end relies on.
  testing::write_index(index, 5);
  // The target sits inside the snapshotted directory, so any file an attach or vacuum created
  // would show up as a new entry.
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
    // Each statement is also tried after a closing parenthesis and semicolon, followed by an
    // opening parenthesis, a line comment or an open block comment. These shapes balance or
    // comment out whatever SQL text may surround the query.
    queries.push_back("SELECT 1) AS x; " + statement + "; SELECT (1");
    queries.push_back("SELECT 1) AS x; " + statement + " --");
    queries.push_back("SELECT 1) AS x; " + statement + " /*");
  }
  // A plain read with an unmatched closing parenthesis, its remainder commented out.
  queries.push_back("SELECT * FROM memory.documents) /*");
  queries.push_back("SELECT * FROM memory.documents) --");

  const auto before = testing::snapshot(directory.path());
  for (const std::string& sql : queries) {
    // A query may fail, and failing is allowed here. When one succeeds, it must still respect the
    // row limit of 2.
    auto result = query_memory_index(index, sql, 2);
    if (result) {
      EXPECT_LE(result->rows.size(), 2u) << sql;
    }
  }
  // Equal snapshots mean no entry was added or removed, and every file keeps its digest, size,
  // inode and modification time.
  EXPECT_EQ(testing::snapshot(directory.path()), before);

  // The data must also be intact afterwards: all five rows written by write_index, each titled
  // 'Title'.
  auto count = query_memory_index(index, "SELECT count(*), max(title) FROM memory.documents", 1);
  ASSERT_TRUE(count) << count.error().display();
  // Integers arrive as a digit string, so the count is compared as "5".
  EXPECT_EQ(std::get<query_value::Integer>(count->rows[0][0].value).digits, "5");
  EXPECT_EQ(std::get<query_value::Text>(count->rows[0][1].value).text, "Title");
}

// Denied when the statement is prepared, before anything runs.
TEST(HostileQuery, FunctionsThatReachOutsideTheDatabaseAreDenied) {
  testing::TemporaryDirectory directory;
  const auto index = directory.path() / "memory.sqlite";
  testing::write_index(index, 1);
  // Each case pairs a query with the function name the error must report, spelled as written in
  // the query, as the mixed-case FTS3_Tokenizer shows.
  const std::pair<std::string, std::string> cases[] = {
      {"SELECT load_extension('/nonexistent/extension')", "load_extension"},
      {"SELECT hex(fts3_tokenizer('simple'))", "fts3_tokenizer"},
      {"SELECT FTS3_Tokenizer('simple')", "FTS3_Tokenizer"},
      {"SELECT fts3_tokenizer('evil', x'0000000000000000')", "fts3_tokenizer"},
      {"SELECT * FROM memory.documents WHERE fts3_tokenizer('porter') IS NOT NULL", "fts3_tokenizer"},
  };
  for (const auto& [sql, function] : cases) {
    auto result = query_memory_index(index, sql, 1);
    ASSERT_FALSE(result) << sql;
    // The "prepare" prefix shows the denial happens while preparing, before any row is read.
    EXPECT_EQ(result.error().display(), "prepare read-only memory query: not authorized to use function: " + function)
        << sql;
  }
  // Actions other than reading are denied too; a pragma behind a table-valued
  // function only when it runs.
  const std::pair<std::string, std::string> others[] = {
      {"SELECT 1) AS x; DELETE FROM memory.tags; SELECT (1", "prepare read-only memory query: not authorized"},
      {"SELECT 1) AS x; UPDATE memory.sqlite_master SET sql = ''; SELECT (1",
       "prepare read-only memory query: table sqlite_master may not be modified"},
      {"SELECT * FROM pragma_table_info('tags')", "read memory query row: not authorized"},
      {"SELECT * FROM memory.pragma_user_version", "read memory query row: not authorized"},
  };
  for (const auto& [sql, message] : others) {
    auto result = query_memory_index(index, sql, 1);
    ASSERT_FALSE(result) << sql;
    EXPECT_EQ(result.error().display(), message) << sql;
  }
}

// Reads that SQLite carries out through views, recursion, table-valued functions and the schema
// table must still succeed.
TEST(HostileQuery, ReadingStillWorks) {
  testing::TemporaryDirectory directory;
  const auto index = directory.path() / "memory.sqlite";
  testing::write_index(index, 3);
  // Views, recursive expressions, table-valued functions and schema reads are all reading.
  const std::pair<std::string, std::string> cases[] = {
      {"SELECT count(*) FROM memory.current_tasks", "3"},
      {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4) SELECT max(x) FROM c", "4"},
      {"SELECT count(*) FROM json_each('[1, 2]')", "2"},
      {"SELECT count(*) FROM memory.sqlite_master WHERE name = 'documents'", "1"},
  };
  for (const auto& [sql, expected] : cases) {
    auto result = query_memory_index(index, sql, 1);
    ASSERT_TRUE(result) << sql << ": " << result.error().display();
    EXPECT_EQ(std::get<query_value::Integer>(result->rows[0][0].value).digits, expected) << sql;
  }
}

TEST(HostileQuery, ColumnNamesThatAreNotUtf8AreDecodedLossily) {
  testing::TemporaryDirectory directory;
  const auto index = directory.path() / "memory.sqlite";
  testing::write_index(index, 1);
  {
    // A separate read-write connection creates the table. Its scope closes the connection before
    // the query opens the file.
    auto opened = sqlite::Connection::open(index.native(), sqlite::kOpenReadWriteCreate);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->exec("CREATE TABLE odd (\"a\xff\xfe\" INTEGER, \"\xc3\" TEXT)"));
  }
  auto result = query_memory_index(index, "SELECT * FROM memory.odd", 1);
  ASSERT_TRUE(result) << result.error().display();
  // Each byte that is not valid UTF-8 becomes one U+FFFD, so two bad bytes give two replacements
  // and the lone lead byte gives one.
  EXPECT_EQ(result->columns, (std::vector<std::string>{"a\uFFFD\uFFFD", "\uFFFD"}));
}

}  // namespace
}  // namespace vorlen::memory::engine
