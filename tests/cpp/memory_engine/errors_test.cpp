// Display texts of every MemoryIndexError alternative.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "memory/engine/errors.hpp"

namespace vorlen::memory::engine {
namespace {

namespace e = memory_index_error;

// Builds the expected OS-error suffix, "message (os error N)", from strerror. The tests then hold
// on any platform whatever its message wording.
std::string system_text(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

TEST(MemoryIndexError, DisplayTextOfEveryAlternative) {
  // index is the variant alternative the error must hold. Each case therefore pins both the order
  // of alternatives and the display text.
  struct Case {
    MemoryIndexError error;
    std::size_t index;
    std::string text;
  };
  // Both InvalidLimit cases are alternative 4. The maximum uint64 limit must print as its full
  // unsigned decimal, with no sign or wrap. A Cleanup shows the display of the wrapped error, then
  // "; also failed to remove temporary file", the path and the OS text.
  Case cases[] = {
      {e::MissingFileName{"/"}, 0, "database path has no file name: /"},
      {e::MissingDatabase{"db/memory.db"}, 1, "memory index database does not exist: db/memory.db"},
      {e::EmptyQuery{}, 2, "memory query is empty"},
      {e::QueryTooLarge{65537, 65536}, 3, "memory query is 65537 bytes; maximum is 65536 bytes"},
      {e::InvalidLimit{0, 1, 1000}, 4, "memory query limit 0 is invalid; expected 1..=1000"},
      {e::InvalidLimit{18446744073709551615u, 1, 1000}, 4,
       "memory query limit 18446744073709551615 is invalid; expected 1..=1000"},
      {e::TooManyColumns{257, 256}, 5, "memory query returned 257 columns; maximum is 256"},
      {e::ResultTooLarge{8388609, 8388608}, 6,
       "memory query result is approximately 8388609 bytes; maximum is 8388608 bytes"},
      {e::GraphQuery{"unsupported direction: Outbound"}, 7,
       "memory graph query failed: unsupported direction: Outbound"},
      {e::MissingResolvedLink{"task:2024-01-01T00-00-00-000Z", 4}, 8,
       "resolved graph has no link 4 for document task:2024-01-01T00-00-00-000Z"},
      {e::Archive{"source is already archived: .ai/_archive/x.md"}, 9,
       "memory archive failed: source is already archived: .ai/_archive/x.md"},
      {io_error(context::publish_memory_index, "/tmp/idx/memory.db", OsError{ENOENT}), 10,
       "publish memory index /tmp/idx/memory.db: " + system_text(ENOENT)},
      {sqlite_error(context::insert_document,
                    sqlite::SqliteError{2067, "UNIQUE constraint failed: documents.identity"}),
       11, "insert document: UNIQUE constraint failed: documents.identity"},
      {cleanup_error(e::MissingFileName{"x"}, "t.tmp", OsError{EACCES}), 12,
       "database path has no file name: x; also failed to remove temporary file t.tmp: " + system_text(EACCES)},
  };
  for (const Case& c : cases) {
    // The expected text is streamed as context, so a wrong alternative names the case that failed.
    EXPECT_EQ(c.error.index(), c.index) << c.text;
    EXPECT_EQ(c.error.display(), c.text);
  }
}

TEST(MemoryIndexError, OsErrorsUseTheSystemsMessage) {
  // os_error_text must produce exactly the system_text format for any errno, e.g. ENOENT and
  // ENOSPC.
  EXPECT_EQ(os_error_text(OsError{ENOENT}), system_text(ENOENT));
  EXPECT_EQ(os_error_text(OsError{ENOSPC}), system_text(ENOSPC));
}

// Repeated cleanup failures read in the order they happened: the build error,
// then the database, then each sidecar.
TEST(MemoryIndexError, NestedCleanupsReadInOrderOfFailure) {
  // The build error is wrapped twice and the display reads inside-out. The innermost sqlite text
  // comes first, then the .tmp cleanup, then the -wal cleanup.
  MemoryIndexError build =
      sqlite_error(context::commit_memory_index_transaction, sqlite::SqliteError{13, "database or disk is full"});
  MemoryIndexError first = cleanup_error(std::move(build), ".m.db.vorlen-memory-1-0.tmp", OsError{EBUSY});
  MemoryIndexError second = cleanup_error(std::move(first), ".m.db.vorlen-memory-1-0.tmp-wal", OsError{EIO});
  EXPECT_EQ(second.display(),
            "commit memory index transaction: database or disk is full"
            "; also failed to remove temporary file .m.db.vorlen-memory-1-0.tmp: " +
                system_text(EBUSY) + "; also failed to remove temporary file .m.db.vorlen-memory-1-0.tmp-wal: " +
                system_text(EIO));
  // The outermost Cleanup holds the last path that failed, and its inner error is itself a
  // Cleanup. get_if returns null for any other alternative, so the ASSERT stops the test before
  // that pointer is dereferenced.
  const auto* outer = second.get_if<e::Cleanup>();
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->path, ".m.db.vorlen-memory-1-0.tmp-wal");
  ASSERT_NE(outer->error->get_if<e::Cleanup>(), nullptr);
}

TEST(MemoryIndexError, InvalidUtf8PathsDisplayWithReplacementButKeepTheirBytes) {
  // Two bytes in raw are not valid UTF-8. Display shows each as its own replacement sequence,
  // while the stored path keeps the original bytes through native().
  const std::string raw = "idx/m\xFF\xFE.db";
  MemoryIndexError error = e::MissingDatabase{std::filesystem::path(raw)};
  EXPECT_EQ(error.display(), "memory index database does not exist: idx/m\xEF\xBF\xBD\xEF\xBF\xBD.db");
  EXPECT_EQ(error.get_if<e::MissingDatabase>()->path.native(), raw);

  // io_error renders the path with the same lossy conversion before the context and the OS text.
  MemoryIndexError io = io_error(context::create_database_directory, std::filesystem::path(raw), OsError{ENOTDIR});
  EXPECT_EQ(io.display(), "create database directory idx/m\xEF\xBF\xBD\xEF\xBF\xBD.db: " + system_text(ENOTDIR));
}

TEST(MemoryIndexError, WithSqliteContextWrapsTheSourceUnchanged) {
  // with_sqlite_context returns a callable with the context bound. The SqliteError passes through
  // unchanged, as the preserved code 1 shows.
  const auto wrap = with_sqlite_context(context::prepare_read_only_memory_query);
  MemoryIndexError error = wrap(sqlite::SqliteError{1, "Multiple statements provided"});
  EXPECT_EQ(error.display(), "prepare read-only memory query: Multiple statements provided");
  EXPECT_EQ(error.get_if<e::Sqlite>()->source.code, 1);
}

}  // namespace
}  // namespace vorlen::memory::engine
