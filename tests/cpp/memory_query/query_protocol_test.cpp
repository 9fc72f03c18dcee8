// The query protocol: limits, trimming, statements, placeholders, columns, budget, rows and truncation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "index_fixture.hpp"
#include "memory/engine/helpers/querying/queries.hpp"
#include "memory/engine/main/query_memory_index.hpp"

namespace vorlen::memory::engine {
namespace {

using testing::TemporaryDirectory;

// Each test gets its own temporary directory holding an index written in SetUp. The default limit
// of 10 lies inside 1..1000, so only tests that pass their own limit reach the limit check.
class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::write_index(index_, 3); }

  support::Result<MemoryQueryResult, MemoryIndexError> query(std::string_view sql, std::uint64_t limit = 10) {
    return query_memory_index(index_, sql, limit);
  }
  // The display text of the failure, or "ok".
  std::string outcome(std::string_view sql, std::uint64_t limit = 10) {
    auto result = query(sql, limit);
    return result ? "ok" : result.error().display();
  }

  // directory_ is declared before index_ because members are initialised in declaration order, and
  // index_ is built from directory_.path().
  TemporaryDirectory directory_;
  std::filesystem::path index_ = directory_.path() / "memory.sqlite";
};

// Integer cells carry their value as a digit string. Any other kind of cell yields a marker text,
// so a wrong type shows up as a readable mismatch instead of a thrown std::bad_variant_access.
std::string integer(const MemoryQueryValue& value) {
  const auto* x = std::get_if<query_value::Integer>(&value.value);
  return x != nullptr ? x->digits : "<not an integer>";
}

// n rows 1..n from a recursive CTE.
std::string counting(std::uint64_t n) {
  // The recursion stops once x reaches n, so counting(3) yields exactly the rows 1, 2 and 3.
  return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(n) +
         ") SELECT x FROM c";
}

// In each case two checks could fail, and the one reported shows their order: limit, then size,
// then emptiness, then whether the database exists.
TEST_F(QueryTest, ChecksRunInTheOrderLimitSizeEmptyDatabase) {
  // This is one byte over the maximum and, being blank, would also trim to empty. Its size error
  // on a missing path therefore shows that size is checked before trimming and before the path.
  const std::string blank_oversized(65537, ' ');
  const std::filesystem::path missing = directory_.path() / "missing.sqlite";
  struct Case {
    std::filesystem::path path;
    std::string sql;
    std::uint64_t limit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {index_, "SELECT 1", 0, "memory query limit 0 is invalid; expected 1..=1000"},
      {index_, "SELECT 1", 1001, "memory query limit 1001 is invalid; expected 1..=1000"},
      {index_, "SELECT 1", 1, "ok"},
      {index_, "SELECT 1", 1000, "ok"},
      {missing, blank_oversized, 0, "memory query limit 0 is invalid; expected 1..=1000"},
      {missing, blank_oversized, 5, "memory query is 65537 bytes; maximum is 65536 bytes"},
      {missing, " ; ", 5, "memory query is empty"},
      {missing, "SELECT 1", 5, "memory index database does not exist: " + missing.string()},
  };
  for (const Case& c : cases) {
    auto result = query_memory_index(c.path, c.sql, c.limit);
    EXPECT_EQ(result ? "ok" : result.error().display(), c.expected) << c.sql.substr(0, 20) << " " << c.limit;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(QueryTest, SizeCountsBytesBeforeTrimming) {
  // "é" is two bytes: a query padded with them to exactly 65536 bytes passes.
  std::string query = "SELECT 1 AS v -- ";
  while (query.size() + 2 <= 65536) query += "é";
  // Two-byte characters are added while they fit, then spaces fill the rest. Those spaces would be
  // trimmed later, yet they still count towards the 65536 bytes.
  query.append(65536 - query.size(), ' ');
  ASSERT_EQ(query.size(), 65536u);
  EXPECT_EQ(outcome(query), "ok");
  EXPECT_EQ(outcome(query + " "), "memory query is 65537 bytes; maximum is 65536 bytes");
}

TEST_F(QueryTest, TrimmingRemovesWhiteSpaceAndOneSemicolon) {
  // White space here includes U+3000, U+00A0 and U+2028 as well as ASCII, and the single semicolon
  // between them is removed with it.
  EXPECT_EQ(queries::trim_query(" \t\n;\u3000 "), "");
  EXPECT_EQ(queries::trim_query("\u00a0SELECT 1 ;\u2028"), "SELECT 1");
  // Only one trailing semicolon is removed. The one left behind makes the wrapped query fail to
  // prepare, as checked further down.
  EXPECT_EQ(queries::trim_query("SELECT 1;;"), "SELECT 1;");
  // The query ends with a newline before the closing parenthesis, so a trailing line comment stops
  // there. The wrapper asks for limit + 1 rows, here 6 for 5, and that extra row reveals
  // truncation.
  EXPECT_EQ(queries::wrap_query("SELECT 1 -- note", 5), "SELECT * FROM (SELECT 1 -- note\n) AS vorlen_memory_query LIMIT 6");

  EXPECT_EQ(outcome(";"), "memory query is empty");
  EXPECT_EQ(outcome("  ;\u3000"), "memory query is empty");
  EXPECT_EQ(outcome("SELECT 1 ;  "), "ok");
  EXPECT_EQ(outcome("SELECT 1 -- note"), "ok");
  EXPECT_EQ(outcome("SELECT 1 /* note */"), "ok");
  // Only the prefix is compared, through rfind at position 0, since the rest of the message comes
  // from SQLite.
  EXPECT_EQ(outcome("SELECT 1;;").rfind("prepare read-only memory query: ", 0), 0u);
  // After trimming, the semicolon is followed by a comment and is no longer last, so it stays
  // inside the wrapper's parentheses.
  EXPECT_EQ(outcome("SELECT 1; -- done").rfind("prepare read-only memory query: ", 0), 0u);
}

TEST_F(QueryTest, PlaceholdersAndSecondStatementsFail) {
  // Queries run with no bound parameters, so any placeholder fails at execution, not preparation.
  // The count needed follows SQLite's numbering: ?5 needs 5.
  const std::string parameters = "execute read-only memory query: Wrong number of parameters passed to query. Got 0, ";
  EXPECT_EQ(outcome("SELECT ?"), parameters + "needed 1");
  EXPECT_EQ(outcome("SELECT ?5"), parameters + "needed 5");
  EXPECT_EQ(outcome("SELECT :name, @other"), parameters + "needed 2");
  // The text closes the wrapper's parenthesis early and opens a new one, so the wrapped SQL
  // becomes two statements that each parse.
  EXPECT_EQ(outcome("SELECT 1) AS x; SELECT (2"), "prepare read-only memory query: Multiple statements provided");
  // The second statement's own failure comes first.
  EXPECT_EQ(outcome("SELECT 1) AS x; SELECT * FROM (nonsense"),
            "prepare read-only memory query: no such table: nonsense");
  EXPECT_EQ(outcome("SELECT * FROM memory.no_such_relation"),
            "prepare read-only memory query: no such table: memory.no_such_relation");
}

// Rows stay in query order. With limit 7, counting(8) keeps rows 1..7 and drops row 8, so the last
// kept cell is 7.
TEST_F(QueryTest, RowsUpToTheLimitAndTruncation) {
  for (std::uint64_t limit : {1u, 7u, 1000u}) {
    auto exact = query(counting(limit), limit);
    ASSERT_TRUE(exact) << exact.error().display();
    EXPECT_EQ(exact->rows.size(), limit);
    EXPECT_FALSE(exact->truncated);
    auto over = query(counting(limit + 1), limit);
    ASSERT_TRUE(over) << over.error().display();
    EXPECT_EQ(over->rows.size(), limit);
    EXPECT_TRUE(over->truncated);
    EXPECT_EQ(integer(over->rows.back()[0]), std::to_string(limit));
  }
}

TEST_F(QueryTest, CommentsCannotLiftTheRowLimit) {
  const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c";
  // A trailing "/*" comments out the wrapper's LIMIT, so SQLite would go on for ever.
  for (const std::string tail : {") /*", ") /* ", ")--", ") -- x"}) {
    // Each tail closes the wrapper and opens a comment. Either prepare fails or exactly 3 rows
    // come back truncated, so the cap must hold while stepping, not only through the SQL LIMIT.
    auto result = query(endless + tail, 3);
    if (!result) {
      EXPECT_EQ(result.error().display().rfind("prepare read-only memory query: ", 0), 0u) << tail;
      continue;
    }
    EXPECT_EQ(result->rows.size(), 3u) << tail;
    EXPECT_TRUE(result->truncated) << tail;
  }
  auto bypass = query(endless + ") /*", 3);
  // This tail must prepare, so here only the cap on stepping ends the endless recursion.
  ASSERT_TRUE(bypass) << bypass.error().display();
  // A cell of the fourth, dropped row would not count even if it were huge.
  auto blob = query("SELECT CASE WHEN x < 3 THEN x ELSE zeroblob(500000000) END FROM (" + endless + ")) /*", 2);
  ASSERT_TRUE(blob) << blob.error().display();
  // With limit 2, x = 1 and 2 are kept, and x = 3, the first to give the 500000000-byte blob, is
  // only the extra row. It is neither charged nor used for the column type.
  EXPECT_EQ(blob->rows.size(), 2u);
  EXPECT_EQ(blob->column_types, std::vector<std::string_view>{"Integer"});
}

TEST_F(QueryTest, ColumnCap) {
  auto columns = [](int n) {
    std::string sql = "SELECT 1 AS c0";
    for (int i = 1; i < n; ++i) sql += ", NULL AS c" + std::to_string(i);
    return sql;
  };
  auto wide = query(columns(256));
  ASSERT_TRUE(wide) << wide.error().display();
  EXPECT_EQ(wide->columns.size(), 256u);
  EXPECT_EQ(wide->columns[255], "c255");
  EXPECT_EQ(outcome(columns(257)), "memory query returned 257 columns; maximum is 256");
}

TEST_F(QueryTest, BudgetAtItsEdge) {
  // Header "v" (1) + "Null" (4), then a text of n characters costing n + 2.
  auto text_of = [](std::uint64_t n) {
    // Hex of n / 2 + 1 zero bytes gives at least n digits, and substr cuts them to exactly n; for
    // n = 5 that is 6 digits cut to 5.
    return "SELECT substr(hex(zeroblob(" + std::to_string(n / 2 + 1) + ")), 1, " + std::to_string(n) + ") AS v";
  };
  // 8388601 characters cost 8388603, plus the 5-byte header gives exactly 8388608. One character
  // more gives 8388609 and fails.
  auto edge = query(text_of(8388608 - 5 - 2));
  ASSERT_TRUE(edge) << edge.error().display();
  EXPECT_EQ(std::get<query_value::Text>(edge->rows[0][0].value).text.size(), 8388601u);
  EXPECT_EQ(outcome(text_of(8388608 - 5 - 1)),
            "memory query result is approximately 8388609 bytes; maximum is 8388608 bytes");

  // Every kept row counts; the extra row does not: two rows of half the budget
  // fail with limit 2 and pass with limit 1.
  const std::string halves = "SELECT substr(hex(zeroblob(2200000)), 1, 4200000) AS v UNION ALL "
                             "SELECT substr(hex(zeroblob(2200000)), 1, 4200000)";
  // Each row's text costs 4200002, so two rows plus the 5-byte header come to 8400009. With limit
  // 1 the second row is only the extra row, and the first row's 4200007 bytes pass.
  EXPECT_EQ(outcome(halves, 2), "memory query result is approximately 8400009 bytes; maximum is 8388608 bytes");
  auto first_only = query(halves, 1);
  ASSERT_TRUE(first_only) << first_only.error().display();
  EXPECT_TRUE(first_only->truncated);

  // A huge blob in a kept row fails on its size before any copy is made.
  // (CASE keeps SQLite's zero-filled blob unexpanded until its bytes are read.)
  const std::string huge =
      "SELECT CASE x WHEN 1 THEN 1 ELSE zeroblob(500000000) END AS v FROM (SELECT 1 AS x UNION ALL SELECT 2)";
  // A blob costs 26 plus two hex digits per byte, so 500000000 zero bytes cost 1000000026. Adding
  // the integer cell's 3 and the 5-byte header gives 1000000034.
  EXPECT_EQ(outcome(huge, 2), "memory query result is approximately 1000000034 bytes; maximum is 8388608 bytes");
  auto extra = query(huge, 1);
  ASSERT_TRUE(extra) << extra.error().display();
  EXPECT_EQ(extra->column_types, std::vector<std::string_view>{"Integer"});
  EXPECT_TRUE(extra->truncated);
}

TEST_F(QueryTest, ColumnNamesAloneCanExceedTheBudget) {
  // Names that long need a view made on the connection itself.
  auto opened = sqlite::Connection::open(":memory:", sqlite::kOpenReadWriteCreate);
  ASSERT_TRUE(opened);
  std::string view = "CREATE VIEW wide AS SELECT ";
  const std::string name(40000, 'n');
  for (int i = 0; i < 210; ++i) view += (i ? ", 1 AS \"" : "1 AS \"") + name + std::to_string(i) + "\"";
  ASSERT_TRUE(opened->exec(view));
  // wrap_query and execute get the same limit. The failure comes from the names alone.
  auto result = queries::execute(*opened, queries::wrap_query("SELECT * FROM wide", 1), 1);
  ASSERT_FALSE(result);
  std::uint64_t header = 0;
  // Each name costs its 40000 characters, its decimal suffix and 4 more. The 210 names come to
  // 8401360 bytes, just over the 8388608-byte budget.
  for (int i = 0; i < 210; ++i) header += name.size() + std::to_string(i).size() + 4;
  EXPECT_EQ(result.error().display(), "memory query result is approximately " + std::to_string(header) +
                                          " bytes; maximum is 8388608 bytes");
}

// A query with no rows still reports its column names, with "Null" as each column's type.
TEST_F(QueryTest, ColumnsTypesAndEmptyResults) {
  auto empty = query("SELECT identity, byte_size FROM memory.documents WHERE 0");
  ASSERT_TRUE(empty) << empty.error().display();
  EXPECT_EQ(empty->columns, (std::vector<std::string>{"identity", "byte_size"}));
  EXPECT_EQ(empty->column_types, (std::vector<std::string_view>{"Null", "Null"}));
  EXPECT_TRUE(empty->rows.empty());
  EXPECT_FALSE(empty->truncated);

  // The first non-NULL cell names the type, the dropped extra row included.
  auto typed = query("SELECT NULL AS a, NULL AS b, 1.5 AS c UNION ALL SELECT 'x', NULL, 2 UNION ALL SELECT 1, x'00', 3", 2);
  ASSERT_TRUE(typed) << typed.error().display();
  // With limit 2 the third row is the extra one. Column a is Text from 'x', b is Blob only from
  // that extra row, and c is Real from 1.5 although the later cells are integers.
  EXPECT_EQ(typed->column_types, (std::vector<std::string_view>{"Text", "Blob", "Real"}));
  EXPECT_TRUE(typed->truncated);

  auto duplicate = query("SELECT 1 AS a, 2 AS a");
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(duplicate->columns, (std::vector<std::string>{"a", "a:1"}));

  // Sorted descending with limit 2, the highest identity of the three comes first and the third is
  // dropped.
  auto documents = query("SELECT identity FROM memory.documents ORDER BY identity DESC", 2);
  ASSERT_TRUE(documents) << documents.error().display();
  ASSERT_EQ(documents->rows.size(), 2u);
  EXPECT_EQ(std::get<query_value::Text>(documents->rows[0][0].value).text, "task:0002");
  EXPECT_TRUE(documents->truncated);
}

TEST_F(QueryTest, EveryDocumentedRelationIsReadable) {
  for (const char* relation : {"documents", "sections", "list_items", "links", "tags", "skill_files",
                               "current_documents", "tasks", "current_tasks", "archived_tasks", "task_phases",
                               "checkboxes", "task_checkboxes", "relationships", "task_dependencies",
                               "blocked_tasks", "notes", "decisions", "skills", "broken_links"}) {
    EXPECT_EQ(outcome(std::string("SELECT * FROM memory.") + relation), "ok") << relation;
  }
}

TEST_F(QueryTest, MissingAndNonRegularPathsOpenNothing) {
  const auto root = directory_.path();
  std::filesystem::create_directory(root / "directory");
  std::filesystem::create_symlink(root / "nowhere", root / "dangling");
  ::mkfifo((root / "fifo").c_str(), 0600);
  // The snapshot is compared after the loop to show that none of these paths leaves a new entry
  // behind.
  const auto before = testing::snapshot(root);
  // None of these is a regular file or a link to one. The last carries a NUL after the index's
  // real path and must not reach the index through it.
  for (const auto& path : {root / "missing.sqlite", root / "directory", root / "dangling", root / "fifo",
                           std::filesystem::path(""), std::filesystem::path(index_.string() + std::string(1, '\0'))}) {
    auto result = query_memory_index(path, "SELECT 1", 1);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().get_if<memory_index_error::MissingDatabase>(), nullptr) << result.error().display();
  }
  EXPECT_EQ(testing::snapshot(root), before);

  // Through a symbolic link the file itself is read.
  std::filesystem::create_symlink(index_, root / "link.sqlite");
  auto linked = query_memory_index(root / "link.sqlite", "SELECT count(*) FROM memory.documents", 1);
  ASSERT_TRUE(linked) << linked.error().display();
  EXPECT_EQ(integer(linked->rows[0][0]), "3");
}

TEST_F(QueryTest, AFileRemovedAfterItsCheckIsNotCreated) {
  // victim has static storage so the capture-less lambda can use it.
  static std::filesystem::path victim;
  victim = index_;
  // The hook runs between the existence check and the attach, so the file is gone when the attach
  // opens it.
  queries::testing::after_database_check = [] { std::filesystem::remove(victim); };
  auto result = query("SELECT 1");
  // The hook is cleared before any assertion, so a failed ASSERT cannot leave it set for later
  // tests.
  queries::testing::after_database_check = nullptr;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display().rfind("attach read-only memory index: unable to open database", 0), 0u)
      << result.error().display();
  EXPECT_FALSE(std::filesystem::exists(index_));
  // An empty directory shows the attach created neither the database nor any file beside it.
  EXPECT_TRUE(std::filesystem::is_empty(directory_.path()));
}

TEST_F(QueryTest, PathsThatLookLikeUrisAreFilePaths) {
  // The name holds text a URI parser would read as a scheme, a mode, a percent escape and a
  // fragment. It must still be opened as a plain file name.
  const auto odd = directory_.path() / "file:x?mode=rwc&a=%41 #1";
  std::filesystem::copy_file(index_, odd);
  auto result = query_memory_index(odd, "SELECT count(*) FROM memory.documents", 1);
  ASSERT_TRUE(result) << result.error().display();
  EXPECT_EQ(integer(result->rows[0][0]), "3");
}

TEST_F(QueryTest, FailingCallsLeakNoDescriptors) {
  const std::size_t before = testing::open_descriptors();
  for (int round = 0; round < 20; ++round) {
    // These calls stop at different points (execution, preparation, an insert, the size budget),
    // plus one ordinary read. Over 20 rounds, one leaked descriptor per call would show in the
    // count.
    for (const char* sql : {"SELECT ?", "SELECT 1) AS x; SELECT (2", "INSERT INTO memory.tags VALUES (1)",
                            "SELECT zeroblob(9000000)", "SELECT * FROM memory.documents"}) {
      (void)query(sql);
    }
  }
  EXPECT_EQ(testing::open_descriptors(), before);
}

}  // namespace
}  // namespace vorlen::memory::engine
