// The SQLite access layer: opening, preparing, binding, reading, caching and closing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include "memory/engine/helpers/sqlite/connection.hpp"
#include "memory/engine/helpers/sqlite/file_uri.hpp"
#include "memory/engine/helpers/sqlite/requirements.hpp"
#include "test_database.hpp"

namespace vorlen::memory::engine::sqlite {
namespace {

// Opens an in-memory database and throws the open error's message on failure, so tests get a plain
// Connection; each call gives its own separate, empty database.
Connection memory_connection() {
  auto opened = Connection::open(":memory:", kOpenReadWriteCreate);
  if (!opened) throw std::runtime_error(opened.error().message);
  return std::move(opened).value();
}

// Checks the linked library against the minimum version and variable limit the schema needs, then
// proves that the widest insert prepares, binds and runs: 1000 rows of 18 columns is 18000
// parameters in one statement.
TEST(SqliteAccess, LinkedSqliteHasWhatTheSchemaNeeds) {
  EXPECT_GE(sqlite3_libversion_number(), kMinimumVersionNumber) << sqlite3_libversion();
  // The open-flags value is pinned here, so any change to kOpenReadWriteCreate shows up as a
  // failure.
  EXPECT_EQ(kOpenReadWriteCreate, 0x8046);
  Connection db = memory_connection();
  EXPECT_GE(db.variable_limit(), kMinimumVariableLimit);

  // The largest list-item statement: 1000 rows of 18 parameters.
  testing::exec(db, "CREATE TABLE wide (c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17)");
  // Builds "(?, ?, ...), (?, ...)": the first row opens with "(" and later rows with ", (", and
  // within a row the first column is "?" and later ones are ", ?".
  std::string sql = "INSERT INTO wide VALUES ";
  for (int row = 0; row < 1000; ++row) {
    sql += row == 0 ? "(" : ", (";
    for (int column = 0; column < 18; ++column) sql += column == 0 ? "?" : ", ?";
    sql += ")";
  }
  auto statement = db.prepare(sql);
  ASSERT_TRUE(statement.ok()) << statement.error().message;
  ASSERT_EQ(statement->parameter_count(), 18000);
  // Parameter n gets the value n, so row r (counting from 1) holds 18·(r−1)+1 to 18·r and its c17
  // is 18·r; summed over 1000 rows that is 18·1000·1001/2 = 9009000.
  for (int index = 1; index <= 18000; ++index) ASSERT_TRUE(statement->bind(index, index).ok());
  ASSERT_TRUE(statement->run().ok());
  EXPECT_EQ(testing::rows(db, "SELECT count(*), sum(c17) FROM wide"),
            std::vector<std::string>{"1000|" + std::to_string(18 * 1000 * 1001 / 2)});
}

TEST(SqliteAccess, ConnectionsWaitForLocksAndReportExtendedCodes) {
  // A lock held for a moment is waited for (the whole timeout, and giving up
  // early when asked to stop, are tested with the memory functions).
  testing::TemporaryDirectory directory;
  const std::string file = (directory.path() / "locked.sqlite").string();
  // The holder creates the file and keeps an exclusive transaction open until the other thread
  // commits about 300 ms later.
  auto holder = Connection::open(file, kOpenReadWriteCreate);
  ASSERT_TRUE(holder.ok());
  testing::exec(*holder, "CREATE TABLE t (x); BEGIN EXCLUSIVE");
  // The thread captures holder by reference, so it has to be joined before holder goes out of
  // scope.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    testing::exec(*holder, "COMMIT");
  });
  // The count below has to wait for the exclusive lock. It can only succeed if the read-only
  // connection keeps waiting past the 300 ms hold, and it then sees the committed, empty table as
  // "0".
  auto waiting = Connection::open(file, kOpenReadOnly);
  ASSERT_TRUE(waiting.ok());
  EXPECT_EQ(testing::rows(*waiting, "SELECT count(*) FROM t"), std::vector<std::string>{"0"});
  release.join();

  // A NOT NULL violation must carry the extended code SQLITE_CONSTRAINT_NOTNULL rather than the
  // primary SQLITE_CONSTRAINT, so callers can tell constraint kinds apart.
  Connection db = memory_connection();
  testing::exec(db, "CREATE TABLE t (x NOT NULL)");
  auto failed = db.exec("INSERT INTO t VALUES (NULL)");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, SQLITE_CONSTRAINT_NOTNULL);
}

TEST(SqliteAccess, OpenFailuresCarrySqlitesMessage) {
  testing::TemporaryDirectory directory;
  // The parent directory does not exist, so even a read-only open fails.
  const std::string missing = (directory.path() / "missing" / "x.db").string();
  auto read_only = Connection::open(missing, kOpenReadOnly);
  ASSERT_FALSE(read_only.ok());
  EXPECT_EQ(read_only.error().message, "unable to open database file");
  // A three-byte name with a NUL byte in the middle also fails, with the same open message.
  auto nul = Connection::open(std::string("x\0y", 3), kOpenReadWriteCreate);
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error().message, "unable to open database file");
  // Neither attempt left the missing directory or any file behind.
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

// One SQL statement is accepted, followed by any number of semicolons, whitespace and comments. A
// second statement is refused even after empty ones, a syntax error in the tail is reported as
// that error, and text with no statement has its own message.
TEST(SqliteAccess, PrepareAcceptsOneStatementOnly) {
  Connection db = memory_connection();
  struct Case {
    const char* sql;
    const char* failure;  // nullptr: prepares
  };
  const Case cases[] = {
      {"SELECT 1", nullptr},
      {"SELECT 1;", nullptr},
      {"SELECT 1; -- trailing comment\n  /* block */ ;  ", nullptr},
      {"SELECT 1; SELECT 2", "Multiple statements provided"},
      {"SELECT 1; ; ;SELECT 2", "Multiple statements provided"},
      {"SELECT 1; PRAGMA user_version = 5", "Multiple statements provided"},
      {"SELECT 1; SELEC 2", "near \"SELEC\": syntax error"},
      {"SELEC 1", "near \"SELEC\": syntax error"},
      {"", "No statement provided"},
      {"  -- only a comment", "No statement provided"},
  };
  for (const Case& c : cases) {
    auto prepared = db.prepare(c.sql);
    if (c.failure == nullptr) {
      EXPECT_TRUE(prepared.ok()) << c.sql << ": " << prepared.error().message;
    } else {
      ASSERT_FALSE(prepared.ok()) << c.sql;
      EXPECT_EQ(prepared.error().message, c.failure) << c.sql;
    }
  }
  // A default string_view, with null data and zero size, gives the same message as an empty
  // string.
  EXPECT_EQ(db.prepare(std::string_view()).error().message, "No statement provided");
  // Only prepared, never run.
  EXPECT_EQ(testing::rows(db, "PRAGMA user_version"), std::vector<std::string>{"0"});
}

// The count that bind_all compares against is the highest parameter number, not the number of
// distinct parameters: "SELECT ?3" has one placeholder but needs 3 values.
TEST(SqliteAccess, BindAllChecksTheParameterCount) {
  Connection db = memory_connection();
  auto statement = db.prepare("SELECT ?1, ?2");
  ASSERT_TRUE(statement.ok());
  // Passing one value for two parameters fails before anything runs, and the message is the one
  // wrong_parameter_count_message builds.
  auto too_few = statement->bind_all(1);
  ASSERT_FALSE(too_few.ok());
  EXPECT_EQ(too_few.error().message, "Wrong number of parameters passed to query. Got 1, needed 2");
  auto gapped = db.prepare("SELECT ?3");
  ASSERT_TRUE(gapped.ok());
  EXPECT_EQ(gapped->parameter_count(), 3);
  EXPECT_EQ(gapped->bind_all().error().message, "Wrong number of parameters passed to query. Got 0, needed 3");
  EXPECT_EQ(wrong_parameter_count_message(0, 1), "Wrong number of parameters passed to query. Got 0, needed 1");
  // Binding a single index past the last parameter gives SQLite's range message, not the count
  // message.
  EXPECT_EQ(statement->bind(3, 1).error().message, "column index out of range");
}

// Eight parameters check how each C++ type is bound. typeof shows the stored type, and
// concatenating the value shows what was stored.
TEST(SqliteAccess, ValuesBindAsTheWritersNeed) {
  Connection db = memory_connection();
  auto statement = db.prepare(
      "SELECT typeof(?1) || ':' || ?1, typeof(?2) || ':' || ?2, typeof(?3) || ':' || ?3, typeof(?4), typeof(?5), "
      "?6, ?7, typeof(?8) || ':' || ?8");
  ASSERT_TRUE(statement.ok());
  {
    std::string temporary = "copied \xC3\xA9";
    // An empty string_view binds as empty text, not NULL. true binds as integer 1, and the largest
    // uint64 as -1, its bit pattern read as a signed 64-bit integer. An empty optional and nullopt
    // bind as NULL, and an engaged optional binds as its value.
    auto bound = statement->bind_all(std::string_view(), true, std::numeric_limits<std::uint64_t>::max(),
                                     std::optional<int>(), std::nullopt, temporary, "literal",
                                     std::optional<std::uint64_t>(7));
    ASSERT_TRUE(bound.ok()) << bound.error().message;
    // The source string is overwritten after binding. The row must still read the original text,
    // so bind_all has to keep its own copy of text that comes from temporaries.
    temporary.assign(temporary.size(), 'x');
  }
  // step yields true while a row is ready and false after the last one.
  ASSERT_TRUE(*statement->step());
  const char* expected[] = {"text:", "integer:1", "integer:-1", "null", "null", "copied \xC3\xA9", "literal",
                            "integer:7"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(statement->column_text(i), expected[i]) << i;
  EXPECT_FALSE(*statement->step());
}

// The checked readers compare a column's stored type with the one they expect. An error names the
// column index, its name, the type it holds and the type that was expected.
TEST(SqliteAccess, CheckedReadersRefuseWhatTheyCannotDecode) {
  Connection db = memory_connection();
  auto statement = db.prepare("SELECT 'text' AS word, 42 AS answer, NULL AS absent, 2 AS flag, 1 AS yes, x'00ff'");
  ASSERT_TRUE(statement.ok());
  ASSERT_TRUE(*statement->step());
  EXPECT_EQ(*statement->read_text(0), "text");
  EXPECT_EQ(*statement->read_int64(1), 42);
  // The optional readers turn NULL into an empty optional but still refuse a value of the wrong
  // type.
  EXPECT_EQ(statement->read_optional_text(2)->has_value(), false);
  EXPECT_EQ(statement->read_optional_int64(2)->has_value(), false);
  EXPECT_EQ(**statement->read_optional_int64(1), 42);
  // read_bool accepts only 0 or 1, and a 2 is refused with its value in the message.
  EXPECT_EQ(*statement->read_bool(4), true);
  EXPECT_EQ(statement->read_int64(0).error().message, "column 0 (word) holds Text, expected Integer");
  EXPECT_EQ(statement->read_text(2).error().message, "column 2 (absent) holds Null, expected Text");
  EXPECT_EQ(statement->read_optional_text(1).error().message, "column 1 (answer) holds Integer, expected Text");
  EXPECT_EQ(statement->read_bool(3).error().message, "column 3 (flag) holds 2, expected 0 or 1");
  // The row has six columns (0 to 5), so index 6 and negative indexes are range errors. Their
  // messages carry no column name.
  EXPECT_EQ(statement->read_int64(6).error().message, "column 6 is out of range");
  EXPECT_EQ(statement->read_int64(-1).error().message, "column -1 is out of range");
  // The unchecked accessors give a blob's raw bytes as std::byte with its byte length.
  EXPECT_EQ(statement->column_type(5), ColumnType::Blob);
  EXPECT_EQ(statement->column_bytes(5), 2u);
  const auto blob = statement->column_blob(5);
  ASSERT_EQ(blob.size(), 2u);
  EXPECT_EQ(blob[0], std::byte{0x00});
  EXPECT_EQ(blob[1], std::byte{0xFF});
  EXPECT_EQ(column_type_name(ColumnType::Integer), "Integer");
  EXPECT_EQ(column_type_name(ColumnType::Real), "Real");
  EXPECT_EQ(column_type_name(ColumnType::Text), "Text");
  EXPECT_EQ(column_type_name(ColumnType::Blob), "Blob");
  EXPECT_EQ(column_type_name(ColumnType::Null), "Null");
}

TEST(SqliteAccess, StepFailuresCarryExtendedCodesAndMessages) {
  Connection db = memory_connection();
  testing::exec(db, "CREATE TABLE t (k VARCHAR PRIMARY KEY)");
  testing::run(db, "INSERT INTO t VALUES (?1)", "a");
  // Inserting "a" again through the cached statement breaks the primary key. The error carries the
  // extended code and SQLite's message.
  auto statement = db.cached("INSERT INTO t VALUES (?1)");
  ASSERT_TRUE(statement.ok());
  ASSERT_TRUE(statement->get().bind_all("a").ok());
  auto failed = statement->get().run();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, SQLITE_CONSTRAINT_PRIMARYKEY);
  EXPECT_EQ(failed.error().message, "UNIQUE constraint failed: t.k");
  // The failed statement is usable again.
  testing::run(db, "INSERT INTO t VALUES (?1)", "b");
  // The later run succeeds through the same cached SQL, so a failed run leaves the statement
  // reusable.
  EXPECT_EQ(testing::rows(db, "SELECT k FROM t ORDER BY k"), (std::vector<std::string>{"a", "b"}));

  // exec takes several statements at once; when the second CREATE fails, the error is the message
  // of that failing statement.
  auto batch = db.exec("CREATE TABLE u (x); CREATE TABLE u (x)");
  ASSERT_FALSE(batch.ok());
  EXPECT_EQ(batch.error().message, "table u already exists");
}

TEST(SqliteAccess, CachedStatementsComeBackResetAndUnbound) {
  Connection db = memory_connection();
  testing::exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1), (2), (3)");
  // Bound with 2, the first step yields the row 2 and leaves the statement in the middle of its
  // result.
  auto first = db.cached("SELECT x FROM t WHERE x >= coalesce(?1, 0) ORDER BY x");
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(first->get().bind_all(2).ok());
  ASSERT_TRUE(*first->get().step());
  EXPECT_EQ(first->get().column_int64(0), 2);
  // Left in the middle of its rows and with a binding.
  auto again = db.cached("SELECT x FROM t WHERE x >= coalesce(?1, 0) ORDER BY x");
  ASSERT_TRUE(again.ok());
  // The same SQL text gives back the very same Statement object, so every handle to a cached
  // statement shares one cursor and one set of bindings.
  EXPECT_EQ(&again->get(), &first->get());
  // It comes back reset and with its bindings cleared: ?1 is NULL, coalesce makes it 0, and the
  // first row is 1 again, not 3.
  ASSERT_TRUE(*again->get().step());
  EXPECT_EQ(again->get().column_int64(0), 1);

  // SQL that fails to prepare is reported with the prepare error instead of being cached.
  auto broken = db.cached("SELECT * FROM nowhere");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message, "no such table: nowhere");
}

// A cached statement left in the middle of its rows does not stop close, because close finalises
// the cache first.
TEST(SqliteAccess, CloseFinalisesTheCacheFirst) {
  Connection db = memory_connection();
  testing::exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1), (2)");
  auto cached = db.cached("SELECT x FROM t");
  ASSERT_TRUE(cached.ok());
  ASSERT_TRUE(*cached->get().step());
  auto closed = db.close();
  EXPECT_TRUE(closed.ok()) << closed.error().message;
  // After a successful close the handle is null, and closing a second time also succeeds.
  EXPECT_EQ(db.handle(), nullptr);
  EXPECT_TRUE(db.close().ok());
}

TEST(SqliteAccess, CloseReportsAStatementStillAlive) {
  // A statement from prepare belongs to the caller, not to the cache. While it lives, close fails
  // with SQLite's message, and the lambda returns the statement after its Connection object is
  // destroyed.
  auto outlived = [] {
    Connection db = memory_connection();
    auto statement = db.prepare("SELECT 1");
    EXPECT_TRUE(statement.ok());
    auto closed = db.close();
    EXPECT_FALSE(closed.ok());
    EXPECT_EQ(closed.error().message, "unable to close due to unfinalized statements or unfinished backups");
    return std::move(statement).value();
  }();
  // The connection object is gone; SQLite frees the connection itself once
  // this last statement is finalised (the sanitizers watch that).
  EXPECT_NE(outlived.handle(), nullptr);
}

TEST(SqliteAccess, ReadOnlyFileUris) {
  EXPECT_EQ(read_only_file_uri("/a b/c?#%.db"), "file:///a%20b/c%3F%23%25.db?mode=ro");
  EXPECT_EQ(read_only_file_uri("//server/x.db"), "file:////server/x.db?mode=ro");
  // A relative path gets only "file:" in front, and letters, digits, '/', '-', '_', '~' and '.'
  // stay as they are.
  EXPECT_EQ(read_only_file_uri("rel/x-y_z~.db"), "file:rel/x-y_z~.db?mode=ro");
  // Bytes outside ASCII are encoded one byte at a time, whether or not they form valid UTF-8.
  EXPECT_EQ(read_only_file_uri("d\xC3\xA9\xFF.db"), "file:d%C3%A9%FF.db?mode=ro");
  // Empty input and input containing a NUL byte give no URI at all.
  EXPECT_EQ(read_only_file_uri(""), std::nullopt);
  EXPECT_EQ(read_only_file_uri(std::string_view("a\0b", 3)), std::nullopt);
}

TEST(SqliteAccess, ReadOnlyAttachmentNeverCreatesOrWritesTheFile) {
  testing::TemporaryDirectory directory;
  // The file name begins with a byte that must be percent-encoded, so the attach goes through the
  // URI encoding.
  const std::string missing = (directory.path() / "\xFF missing.db").string();
  Connection db = memory_connection();
  auto attach = db.cached("ATTACH DATABASE ?1 AS memory");
  ASSERT_TRUE(attach.ok());
  // The URI is bound as a parameter, so the path needs no SQL quoting.
  ASSERT_TRUE(attach->get().bind_all(*read_only_file_uri(missing)).ok());
  auto attached = attach->get().run();
  ASSERT_FALSE(attached.ok());
  EXPECT_EQ(attached.error().message, "unable to open database: " + *read_only_file_uri(missing));
  // The failed attach created no file in the directory.
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));

  const std::string present = (directory.path() / "\xFF present.db").string();
  { auto index = testing::fresh_index(present); }
  testing::run(db, "ATTACH DATABASE ?1 AS memory", *read_only_file_uri(present));
  // The write is refused because of mode=ro, and the meta table still holds only the row the
  // schema wrote.
  auto write = db.exec("INSERT INTO memory.meta VALUES (4, 1)");
  ASSERT_FALSE(write.ok());
  EXPECT_EQ(write.error().message, "attempt to write a readonly database");
  EXPECT_EQ(testing::rows(db, "SELECT * FROM memory.meta"), std::vector<std::string>{"3|1"});
}

}  // namespace
}  // namespace vorlen::memory::engine::sqlite
