// Synchronisation: classification of sources, staleness of the stored index, and rebuilding only when needed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "index_fixture.hpp"
#include "memory/engine/helpers/publication/file_operations.hpp"
#include "memory/engine/helpers/synchronisation/source_facts.hpp"
#include "memory/engine/helpers/synchronisation/stored_index.hpp"
#include "memory/engine/helpers/synchronisation/synchronize.hpp"
#include "memory/engine/main/query_memory_index.hpp"
#include "memory/engine/main/sync_memory_index.hpp"
#include "memory/source/main/collect_memory_sources.hpp"

namespace vorlen::memory::engine {

// gtest finds PrintTo by argument-dependent lookup, so it sits in SyncSummary's namespace and
// failed comparisons print every field.
void PrintTo(const SyncSummary& s, std::ostream* out) {
  *out << "{added " << s.added << ", changed " << s.changed << ", moved " << s.moved << ", removed " << s.removed
       << ", unchanged " << s.unchanged << ", rebuilt " << s.rebuilt << ", sources_changed " << s.sources_changed
       << ", documents " << s.documents << ", sections " << s.sections << ", links " << s.links << "}";
}

namespace synchronisation {
// Classification lives in synchronisation, so its printer must be declared there to be found.
void PrintTo(const Classification& c, std::ostream* out) {
  *out << "{added " << c.added << ", changed " << c.changed << ", moved " << c.moved << ", removed " << c.removed
       << ", unchanged " << c.unchanged << "}";
}
}  // namespace synchronisation

namespace {

using synchronisation::Classification;
using synchronisation::SourceFact;
using testing::TemporaryDirectory;

// --- classification --------------------------------------------------------------------------------

SourceFact document(std::string identity, std::string path, std::string sha) {
  // The identity fills both the key and the second field, the group skill files share by bundle,
  // so no two documents ever share a group.
  return SourceFact{identity, identity, std::move(path), std::move(sha)};
}

SourceFact skill_file(const std::string& skill, const std::string& relative, std::string sha) {
  // A skill file is keyed by bundle and relative path, grouped by its bundle, and stored under
  // skills/.
  return SourceFact{synchronisation::skill_file_key(skill, relative), skill, "skills/" + relative, std::move(sha)};
}

// task:1 matches in key, digest and path. task:2 keeps its digest on a new path, so it moved;
// task:3's new digest outranks its new path; task:4 is gone. task:6 shares task:4's digest, but
// documents never move across keys, so it is added.
TEST(Classify, DocumentsByKeyThenDigestThenPath) {
  const std::vector<SourceFact> stored = {document("task:1", "a.md", "1"), document("task:2", "b.md", "2"),
                                          document("task:3", "c.md", "3"), document("task:4", "d.md", "4"),
                                          // The later of two stored facts with one key counts.
                                          document("task:5", "old.md", "9"), document("task:5", "e.md", "5")};
  const std::vector<SourceFact> sources = {document("task:1", "a.md", "1"),   // unchanged
                                           document("task:2", "b2.md", "2"),  // moved
                                           document("task:3", "c2.md", "x"),  // changed wins over moved
                                           document("task:5", "e.md", "5"),   // unchanged, against the later row
                                           document("task:6", "f.md", "4")};  // added: no group moves for documents
  EXPECT_EQ(synchronisation::classify(sources, stored, false),
            (Classification{.added = 1, .changed = 1, .moved = 1, .removed = 1, .unchanged = 2}));
  // Empty inputs give an all-zero classification.
  EXPECT_EQ(synchronisation::classify({}, {}, false), Classification{});
}

TEST(Classify, SkillFilesMayMoveWithinTheirBundle) {
  const std::vector<SourceFact> stored = {skill_file("skill:a", "one.md", "1"), skill_file("skill:a", "two.md", "1"),
                                          skill_file("skill:a", "three.md", "3"),
                                          skill_file("skill:b", "other.md", "4")};
  // Two renamed copies of one content take the two left-overs; a renamed file
  // with new content, and a content from another bundle, are added.
  const std::vector<SourceFact> sources = {skill_file("skill:a", "uno.md", "1"), skill_file("skill:a", "dos.md", "1"),
                                           skill_file("skill:a", "tres.md", "3x"),
                                           skill_file("skill:c", "other.md", "4")};
  EXPECT_EQ(synchronisation::classify(sources, stored, true),
            (Classification{.added = 2, .changed = 0, .moved = 2, .removed = 2, .unchanged = 0}));
  EXPECT_EQ(synchronisation::classify(sources, stored, false),
            (Classification{.added = 4, .changed = 0, .moved = 0, .removed = 4, .unchanged = 0}));
}

// --- the stored index ------------------------------------------------------------------------------

class StoredIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::write_index(index_, 2); }

  // The index is opened read-write, outside the code under test, to spoil it before inspection.
  void change(const std::string& sql) {
    auto opened = sqlite::Connection::open(index_.native(), sqlite::kOpenReadWriteCreate);
    ASSERT_TRUE(opened);
    auto done = opened->exec(sql);
    ASSERT_TRUE(done) << done.error().message;
  }

  TemporaryDirectory directory_;
  std::filesystem::path index_ = directory_.path() / "memory.sqlite";
};

// Facts come in identity order, so the second of the two is task:0001. The written index holds no
// sections.
TEST_F(StoredIndexTest, AFreshIndexGivesItsFactsAndCounts) {
  const auto inspection = synchronisation::inspect(index_);
  EXPECT_TRUE(inspection.fresh);
  ASSERT_TRUE(inspection.stored);
  ASSERT_EQ(inspection.stored->documents.size(), 2u);
  EXPECT_EQ(inspection.stored->documents[1].key, "task:0001");
  EXPECT_EQ(inspection.stored->documents[1].path, ".ai/tasks/task:0001.md");
  EXPECT_EQ(inspection.stored->document_count, 2);
  EXPECT_EQ(inspection.stored->section_count, 0);
}

// Each case damages a freshly written index. Inspection must never call it fresh, and stored says
// whether the facts are still read. The endless and cross-join cases must finish all the same.
TEST_F(StoredIndexTest, StaleCases) {
  const std::string kEndless =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT 'task:' || x AS identity, "
      "'p' || x AS repository_relative_path, 'h' AS content_sha256 FROM c ORDER BY identity";
  struct Case {
    std::string name;
    std::string sql;  // run on the index first
    bool stored;      // the facts can still be read
  };
  const std::vector<Case> cases = {
      {"other version pair", "UPDATE meta SET parser_contract_version = 2", true},
      {"no meta row", "DELETE FROM meta", true},
      {"text versions", "DELETE FROM meta; INSERT INTO meta VALUES (3, 'one')", true},
      {"dropped view", "DROP VIEW blocked_tasks", true},
      {"view over a dropped table", "DROP VIEW list_items; DROP TABLE _list_items; "
                                    "CREATE VIEW list_items AS SELECT * FROM _list_items", true},
      {"a NULL digest", "CREATE TABLE d AS SELECT * FROM documents; DROP VIEW current_documents; "
                        "DROP TABLE documents; CREATE TABLE documents AS SELECT * FROM d; "
                        "UPDATE documents SET content_sha256 = NULL", false},
      {"no links table", "DROP TABLE links", false},
      // Relations that are not the ones the schema creates are never read:
      // reading these would run without end.
      {"endless view as documents", "DROP TABLE documents; CREATE VIEW documents AS " + kEndless, false},
      {"cross join as documents",
       "DROP TABLE documents; CREATE VIEW documents AS SELECT a.identity, a.repository_relative_path, "
       "a.content_sha256 FROM thousand a, thousand b, thousand c, thousand e, thousand f ORDER BY 1",
       false},
      {"endless view as meta", "DROP TABLE meta; CREATE VIEW meta AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                               "SELECT x + 1 FROM c) SELECT 3 AS schema_version, 1 AS parser_contract_version "
                               "FROM c ORDER BY x DESC",
       true},
      {"endless view as sections", "DROP TABLE sections; CREATE VIEW sections AS " + kEndless, false},
      {"trigger on documents", "CREATE TRIGGER spy AFTER INSERT ON documents BEGIN SELECT 1; END", false},
      {"index on skill_files", "CREATE INDEX extra ON skill_files (content_sha256)", false},
      {"table of another definition", "ALTER TABLE links ADD COLUMN extra", false},
      {"documented view redefined", "DROP VIEW notes; CREATE VIEW notes AS " + kEndless, true},
      {"documented view in another case", "DROP VIEW notes; CREATE VIEW NOTES AS SELECT * FROM documents", true},
  };
  for (const Case& c : cases) {
    // Rewriting the index for every case keeps one case's damage from carrying into the next.
    std::filesystem::remove(index_);
    testing::write_index(index_, 2);
    // A thousand rows, for the cross join: 10^15 rows of it.
    change("CREATE TABLE thousand AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000) "
           "SELECT 'task:' || x AS identity, 'p' AS repository_relative_path, 'h' AS content_sha256 FROM c");
    // The case runs after the thousand-row table exists, because the cross-join view reads that
    // table.
    change(c.sql);
    const auto inspection = synchronisation::inspect(index_);
    EXPECT_FALSE(inspection.fresh) << c.name;
    EXPECT_EQ(inspection.stored.has_value(), c.stored) << c.name;
  }
}

// Nothing here is a readable index. None may be fresh or yield facts, and no descriptor may stay
// open afterwards.
TEST_F(StoredIndexTest, FilesThatAreNoIndex) {
  const auto file = [&](std::string_view content) {
    std::filesystem::remove(index_);
    testing::write_file(index_, content);
    return index_;
  };
  std::string whole;
  {
    // The real index's bytes are read while the file still exists, since the lambda removes the
    // index before each rewrite.
    std::ifstream in(index_, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::create_directory(directory_.path() / "directory");
  const std::size_t descriptors = testing::open_descriptors();
  for (const std::filesystem::path& path :
       {directory_.path() / "missing.sqlite", directory_.path() / "directory", file(""),
        file("this is not an SQLite database, only some text long enough to have a header"),
        file(whole.substr(0, 4096)), std::filesystem::path(index_.string() + std::string(1, '\0'))}) {
    const auto inspection = synchronisation::inspect(path);
    EXPECT_FALSE(inspection.fresh) << path;
    EXPECT_FALSE(inspection.stored.has_value()) << path;
  }
  EXPECT_EQ(testing::open_descriptors(), descriptors);
}

// --- sync over real trees --------------------------------------------------------------------------

// Renames fail, as when the target cannot be replaced.
class FailingRename : public publication::FileOperations {
 public:
  // Returning an error code instead of 0 makes every publication rename fail.
  int rename(const std::filesystem::path&, const std::filesystem::path&) const override { return EIO; }
};

class SyncTest : public ::testing::Test {
 protected:
  // The tree holds two tasks, a note and a skill with two further files: four documents and six
  // sources in all, with one link from the first task to the second.
  void SetUp() override {
    write(testing::task_path("in-progress", 1, "first"), "# First\n\nSee [[task:" + testing::stamp(2) + "]].\n");
    write(testing::task_path("not-started", 2, "second"), "# Second\n\n## Steps\n\n- [ ] one\n");
    write(testing::note_path(3, "remark"), "# Remark\n\nText.\n");
    write(testing::skill_path("helper"), "# Helper\n\nUse it.\n");
    write(testing::skill_path("helper", "reference/one.md"), "one\n");
    write(testing::skill_path("helper", "two.txt"), "two\n");
  }

  void write(const std::string& relative, std::string_view content) { testing::write_file(root_ / relative, content); }
  void move(const std::string& from, const std::string& to) {
    std::filesystem::create_directories((root_ / to).parent_path());
    std::filesystem::rename(root_ / from, root_ / to);
  }
  // A failed sync is recorded and yields a zeroed summary, so the test goes on and fails on its
  // comparison as well.
  SyncSummary sync() {
    auto result = sync_memory_index(root_, database_);
    if (!result) {
      ADD_FAILURE() << result.error().display();
      return {};
    }
    return *result;
  }
  // The sync's classification and flags, without the row counts.
  static SyncSummary moves(SyncSummary s) {
    s.documents = s.sections = s.links = 0;
    return s;
  }
  void change_index(const std::string& sql) {
    auto opened = sqlite::Connection::open(database_.native(), sqlite::kOpenReadWriteCreate);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->exec(sql));
  }
  // This confirms that a rebuilt index answers queries.
  bool queryable() { return query_memory_index(database_, "SELECT count(*) FROM memory.skills", 1).ok(); }

  TemporaryDirectory directory_;
  std::filesystem::path root_ = directory_.path() / "repo";
  // The state directory does not exist before the first sync.
  std::filesystem::path database_ = directory_.path() / "state" / "memory.sqlite";
};

// Row counts stay zero, matching summaries passed through moves().
SyncSummary counts(std::uint64_t added, std::uint64_t changed, std::uint64_t moved, std::uint64_t removed,
                   std::uint64_t unchanged, bool rebuilt, bool sources_changed) {
  SyncSummary s;
  s.added = added, s.changed = changed, s.moved = moved, s.removed = removed, s.unchanged = unchanged;
  s.rebuilt = rebuilt, s.sources_changed = sources_changed;
  return s;
}

// Without a database, the first sync builds one although no source changed. The second finds it
// fresh and rebuilds nothing.
TEST_F(SyncTest, AnEmptyTreeWithoutADatabase) {
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
  EXPECT_EQ(sync(), counts(0, 0, 0, 0, 0, true, false));
  EXPECT_TRUE(queryable());
  EXPECT_EQ(sync(), counts(0, 0, 0, 0, 0, false, false));
}

TEST_F(SyncTest, AnUnchangedTreeIsNotRebuilt) {
  const SyncSummary first = sync();
  EXPECT_EQ(moves(first), counts(6, 0, 0, 0, 0, true, true));
  EXPECT_EQ(first.documents, 4u);
  EXPECT_GT(first.sections, 0u);
  EXPECT_EQ(first.links, 1u);
  const auto published = testing::file_state(database_);
  SyncSummary again = first;
  // Only the classification and flags differ on the second sync; the row counts must match the
  // first.
  again.added = 0, again.unchanged = 6, again.rebuilt = false, again.sources_changed = false;
  EXPECT_EQ(sync(), again);
  // An identical file state shows the unchanged sync did not rewrite the published index.
  EXPECT_EQ(testing::file_state(database_), published);
}

TEST_F(SyncTest, ClassificationOfChangesInTheTree) {
  const std::string first = testing::task_path("in-progress", 1, "first");
  const std::string second = testing::task_path("not-started", 2, "second");
  struct Case {
    std::string name;
    std::function<void()> change;
    SyncSummary expected;
  };
  // Each change is classified against a fresh first sync. A lifecycle move or slug rename keeps
  // the identity and changes only the path. Moving and editing at once counts as changed, not
  // moved.
  const std::vector<Case> cases = {
      {"edited text", [&] { write(first, "# First\n\nEdited.\n"); }, counts(0, 1, 0, 0, 5, true, true)},
      {"lifecycle move", [&] { move(first, testing::task_path("completed", 1, "first")); },
       counts(0, 0, 1, 0, 5, true, true)},
      {"slug rename", [&] { move(second, testing::task_path("not-started", 2, "renamed")); },
       counts(0, 0, 1, 0, 5, true, true)},
      {"moved and edited",
       [&] {
         move(second, testing::task_path("in-progress", 2, "second"));
         write(testing::task_path("in-progress", 2, "second"), "# Second\n\nOther.\n");
       },
       counts(0, 1, 0, 0, 5, true, true)},
      {"skill file renamed in its bundle",
       [&] { move(testing::skill_path("helper", "two.txt"), testing::skill_path("helper", "deep/2.txt")); },
       counts(0, 0, 1, 0, 5, true, true)},
      {"skill file renamed and edited",
       [&] {
         // The new file's digest matches nothing left over, so this is an addition and a removal,
         // not a move.
         std::filesystem::remove(root_ / testing::skill_path("helper", "two.txt"));
         write(testing::skill_path("helper", "three.txt"), "three\n");
       },
       counts(1, 0, 0, 1, 5, true, true)},
      {"note removed", [&] { std::filesystem::remove(root_ / testing::note_path(3, "remark")); },
       counts(0, 0, 0, 1, 5, true, true)},
      {"note added", [&] { write(testing::note_path(4, "more"), "# More\n"); }, counts(1, 0, 0, 0, 6, true, true)},
  };
  for (const Case& c : cases) {
    // Removing the whole temporary tree drops both sources and database. SetUp is called again to
    // rewrite the sources.
    std::filesystem::remove_all(directory_.path());
    SetUp();
    sync();
    c.change();
    EXPECT_EQ(moves(sync()), c.expected) << c.name;
    // A third sync with nothing new must not rebuild again.
    EXPECT_FALSE(sync().rebuilt) << c.name;
  }
}

// When the stored facts can still be read, all six sources stay unchanged and sources_changed is
// false, though the index is rebuilt. When the file holds no index, all six are added.
TEST_F(SyncTest, AStaleIndexIsRebuiltWhateverItsFacts) {
  struct Case {
    std::string name;
    std::function<void()> spoil;
    SyncSummary expected;
  };
  const std::vector<Case> cases = {
      {"version pair (3, 2)", [&] { change_index("UPDATE meta SET parser_contract_version = 2"); },
       counts(0, 0, 0, 0, 6, true, false)},
      {"no meta row", [&] { change_index("DELETE FROM meta"); }, counts(0, 0, 0, 0, 6, true, false)},
      {"dropped view", [&] { change_index("DROP VIEW skills"); }, counts(0, 0, 0, 0, 6, true, false)},
      {"garbage", [&] { testing::write_file(database_, std::string(5000, 'g')); }, counts(6, 0, 0, 0, 0, true, true)},
      {"zero bytes", [&] { testing::write_file(database_, ""); }, counts(6, 0, 0, 0, 0, true, true)},
      {"missing file", [&] { std::filesystem::remove(database_); }, counts(6, 0, 0, 0, 0, true, true)},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(directory_.path());
    SetUp();
    sync();
    c.spoil();
    EXPECT_EQ(moves(sync()), c.expected) << c.name;
    EXPECT_TRUE(queryable()) << c.name;
    EXPECT_FALSE(sync().rebuilt) << c.name;
  }
}

// The twin shares task 2's identity, yet only six sources are added and four documents stored. The
// collision persists, and the second sync neither rebuilds nor reports changes.
TEST_F(SyncTest, AStandingIdentityCollisionDoesNotForceRebuilds) {
  // One creation timestamp, two slugs: one identity.
  write(testing::task_path("in-progress", 2, "twin"), "# Twin\n");
  const SyncSummary first = sync();
  EXPECT_EQ(moves(first), counts(6, 0, 0, 0, 0, true, true));
  EXPECT_EQ(first.documents, 4u);
  EXPECT_EQ(moves(sync()), counts(0, 0, 0, 0, 6, false, false));
}

TEST_F(SyncTest, AFailedPublicationLeavesTheOldIndex) {
  sync();
  const auto before = testing::snapshot(database_.parent_path());
  write(testing::note_path(9, "late"), "# Late\n");
  // Calling synchronisation::sync directly lets the failing rename be injected. The late note
  // makes a rebuild necessary, so publication is reached.
  auto result = synchronisation::sync(source::collect_memory_sources(root_), database_, FailingRename{});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display().rfind("publish memory index " + database_.string() + ": ", 0), 0u)
      << result.error().display();
  // The state directory matches its earlier snapshot: the old index stays, and nothing from the
  // failed publication is left.
  EXPECT_EQ(testing::snapshot(database_.parent_path()), before);
}

}  // namespace
}  // namespace vorlen::memory::engine
