// Archival through its seams: the clock for ages, failing renames and directories for rollback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "index_fixture.hpp"
#include "memory/engine/helpers/archival/archive.hpp"

namespace vorlen::memory::engine {
namespace {

using testing::note_path;
using testing::skill_path;
using testing::task_path;
using testing::TemporaryDirectory;
using testing::write_file;

// Seconds in one day, used to turn day counts into FileTime offsets.
constexpr std::int64_t kDay = 86400;

// Renames, directories and the clock as the test wants them; the rest is the system's.
class TestOperations : public archive::ArchiveOperations {
 public:
  // Returned by now() only while use_clock is set; otherwise the real system clock is used.
  source::FileTime clock{};
  bool use_clock = false;
  // Called with the number of the rename (from 1) before it runs; a nonzero
  // return fails that rename with the errno.
  std::function<int(int, const std::filesystem::path&, const std::filesystem::path&)> before_rename;
  // When nonzero, every directory creation fails with this errno without touching the disk.
  int fail_directories = 0;
  // Called before each existence check.
  std::function<void(const std::filesystem::path&)> before_exists;
  // mutable because the overrides are const. The count covers every rename, rollbacks included.
  mutable int renames = 0;

  // The hook runs before the real check, so a test can change the tree between planning and the
  // checks.
  bool exists(const std::filesystem::path& path) const override {
    if (before_exists) before_exists(path);
    return ArchiveOperations::exists(path);
  }

  int rename_no_replace(const std::filesystem::path& root, const std::filesystem::path& from,
                        const std::filesystem::path& to) const override {
    // The counter goes up before the hook is called, so the first rename sees 1.
    ++renames;
    if (before_rename) {
      // A nonzero value from the hook is returned as that rename's failure, and the real rename is
      // skipped.
      if (const int failure = before_rename(renames, from, to); failure != 0) return failure;
    }
    return ArchiveOperations::rename_no_replace(root, from, to);
  }
  int create_directories(const std::filesystem::path& root, const std::filesystem::path& directory) const override {
    if (fail_directories != 0) return fail_directories;
    return ArchiveOperations::create_directories(root, directory);
  }
  source::FileTime now() const override { return use_clock ? clock : ArchiveOperations::now(); }
};

// The real time shifted by whole days with its nanoseconds kept; for example -400 gives a moment
// about 400 days ago.
source::FileTime days_from_now(std::int64_t days) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return source::FileTime{now.tv_sec + days * kDay, static_cast<std::uint32_t>(now.tv_nsec)};
}

// Sets only the modification time; the system sets the change time to now.
void set_modified(const std::filesystem::path& path, std::int64_t seconds) {
  // times[0] is the access time, left alone by UTIME_OMIT; times[1] sets the modification time to
  // seconds with zero nanoseconds.
  struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Every regular file below the directory with its content digest.
std::map<std::string, std::string> files(const std::filesystem::path& directory) {
  // Maps each regular file's path relative to directory to its SHA-256. Comparing two such maps
  // checks both where the files are and what they hold.
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file()) {
      out[std::filesystem::relative(entry.path(), directory).string()] = testing::file_state(entry.path()).sha256;
    }
  }
  return out;
}

class Archival : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database sits in a state directory beside the repository, not inside it.
    root = directory.path() / "repo";
    database = directory.path() / "state" / "memory.sqlite";
  }
  std::filesystem::path write(const std::string& relative, const std::string& content) {
    write_file(root / relative, content);
    return root / relative;
  }
  archive::Result<MemoryArchiveResult> run(std::vector<std::filesystem::path> requested, std::uint64_t days,
                                           bool confirmed = true) {
    return archive::archive(root, database, requested, days, confirmed, operations);
  }
  // Records a failure when the call unexpectedly succeeds, and then returns an empty message.
  std::string failure(std::vector<std::filesystem::path> requested, std::uint64_t days, bool confirmed = true) {
    auto result = run(std::move(requested), days, confirmed);
    EXPECT_FALSE(result.ok());
    return result.ok() ? std::string() : result.error().display();
  }

  TemporaryDirectory directory;
  std::filesystem::path root;
  std::filesystem::path database;
  TestOperations operations;
};

// The clock moves to 29 and then 31 days ahead, around an age limit of 30. The touched task was
// modified 400 days ago, yet it stays at 29 days because its change time is now.
TEST_F(Archival, AgeIsTakenFromTheClockAndTheLaterFileTime) {
  const std::string old_task = task_path("completed", 1, "old");
  const std::string working = task_path("in-progress", 2, "working");
  const std::string touched = task_path("cancelled", 3, "touched");
  // Already in the archive, so it is never a candidate, but the sync still counts it.
  const std::string archived = ".ai/_archive/tasks/completed/" + testing::stamp(4) + "__FEAT-done.md";
  write(old_task, "# Old\n");
  write(working, "# Working\n");
  write(archived, "# Done\n");
  // Modified long ago, but its change time is now.
  set_modified(write(touched, "# Touched\n"), days_from_now(-400).seconds);
  operations.use_clock = true;

  operations.clock = days_from_now(29);
  auto stays = run({}, 30);
  ASSERT_TRUE(stays.ok()) << stays.error().display();
  EXPECT_TRUE(stays->moves.empty());
  // No move means no sync, so the database is never created.
  EXPECT_FALSE(stays->sync.has_value());
  EXPECT_FALSE(std::filesystem::exists(database));

  operations.clock = days_from_now(31);
  auto moved = run({}, 30);
  ASSERT_TRUE(moved.ok()) << moved.error().display();
  // The cancelled task comes before the completed one in this expected result. The in-progress
  // task is never moved, whatever its age.
  const std::vector<MemoryArchiveMove> expected = {
      {touched, ".ai/_archive/tasks/cancelled/" + testing::stamp(3) + "__FEAT-touched.md"},
      {old_task, ".ai/_archive/tasks/completed/" + testing::stamp(1) + "__FEAT-old.md"},
  };
  EXPECT_EQ(moved->moves, expected);
  ASSERT_TRUE(moved->sync.has_value());
  // Four documents: the in-progress task, the one already archived, and the two just moved.
  EXPECT_EQ(moved->sync->documents, 4u);
  EXPECT_TRUE(std::filesystem::exists(root / working));
  EXPECT_TRUE(std::filesystem::exists(root / expected[1].destination));
}

TEST_F(Archival, AgeEdgesAndTheSupportedRange) {
  write(task_path("completed", 1, "old"), "# Old\n");
  operations.use_clock = true;
  // Even with a clock 100000 days ahead, an age limit of 0 moves nothing.
  operations.clock = days_from_now(100000);
  for (std::uint64_t days : {std::uint64_t{0}}) {
    auto result = run({}, days);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->moves.empty());
  }
  // The first day count whose seconds overflow 64 bits: UINT64_MAX / 86400 is 213503982334601, so
  // this is 213503982334602.
  const std::uint64_t too_many = UINT64_MAX / 86400 + 1;
  EXPECT_EQ(failure({}, too_many), "memory archive failed: archive age exceeds supported range");
  // A clock before the file's times gives an age of 0.
  operations.clock = source::FileTime{0, 0};
  auto young = run({}, 1);
  ASSERT_TRUE(young.ok());
  EXPECT_TRUE(young->moves.empty());
  // Without a candidate the range is never looked at.
  std::filesystem::remove_all(root / ".ai" / "tasks");
  write(note_path(2, "n"), "# N\n");
  EXPECT_TRUE(run({}, too_many).ok());
}

TEST_F(Archival, AFailingRenameRestoresEverySource) {
  write(note_path(1, "first"), "# First\n\nbody\n");
  write(note_path(2, "second"), "# Second\n");
  write(skill_path("helper"), "# Helper\n");
  write(skill_path("helper", "data/file.txt"), "support\n");
  const auto before = files(root);
  const std::vector<std::filesystem::path> requested = {note_path(1, "first"), note_path(2, "second"),
                                                        skill_path("helper", "")};
  // Renames 1 and 2 move the notes. The third, the skill directory, fails with EIO, so both notes
  // must be moved back.
  operations.before_rename = [](int n, const auto&, const auto&) { return n == 3 ? EIO : 0; };
  const std::string message = failure(requested, 0);
  // The error names the skill directory, the source whose move failed.
  EXPECT_EQ(message, "archive memory source " + (root / ".ai/knowledge/repo/skills/helper").string() +
                         ": Input/output error (os error 5)");
  EXPECT_EQ(files(root), before);
  EXPECT_FALSE(std::filesystem::exists(database));
  // Moves 1 and 2 and their two rollbacks.
  EXPECT_EQ(operations.renames, 5);
}

TEST_F(Archival, AFailingRollbackIsReported) {
  write(note_path(1, "first"), "# First\n");
  write(note_path(2, "second"), "# Second\n");
  // Rename 2, the second note, fails, and so does rename 3, which would move the first note back.
  operations.before_rename = [](int n, const auto&, const auto&) { return n >= 2 ? ENOSPC : 0; };
  EXPECT_EQ(failure({note_path(1, "first"), note_path(2, "second")}, 0),
            "memory archive failed: move " + note_path(2, "second") +
                " failed: No space left on device (os error 28); rollback also failed: No space left on device "
                "(os error 28)");
}

TEST_F(Archival, AFailingDirectoryCreationIsRolledBack) {
  write(note_path(1, "first"), "# First\n");
  const auto before = files(root);
  // Creating the notes archive directory fails with EACCES, and the note ends up where it was.
  operations.fail_directories = EACCES;
  EXPECT_EQ(failure({note_path(1, "first")}, 0),
            "create archive directory " + (root / ".ai/_archive/knowledge/repo/notes").string() +
                ": Permission denied (os error 13)");
  EXPECT_EQ(files(root), before);
}

TEST_F(Archival, ADestinationThatAppearsAfterPlanningIsNeverReplaced) {
  write(note_path(1, "first"), "# First\n");
  write(note_path(2, "second"), "# Second\n");
  const auto before = files(root);
  const std::filesystem::path planted = root / ".ai/_archive/knowledge/repo/notes" / (testing::stamp(2) + "__NOTE-second.md");
  // Just before rename 2 runs, the second note's destination is created by someone else; the
  // no-replace rename then fails with EEXIST.
  operations.before_rename = [&](int n, const auto&, const auto&) {
    if (n == 2) write_file(planted, "someone else's\n");
    return 0;
  };
  EXPECT_EQ(failure({note_path(1, "first"), note_path(2, "second")}, 0),
            "archive memory source " + (root / note_path(2, "second")).string() + ": File exists (os error 17)");
  auto after = files(root);
  // Removing the planted file from the after-state must leave exactly the before-state, so the
  // first note was rolled back.
  EXPECT_EQ(after.erase(std::filesystem::relative(planted, root).string()), 1u);
  EXPECT_EQ(after, before);
  // The planted file keeps its own size, so it was not overwritten.
  EXPECT_EQ(std::filesystem::file_size(planted), std::string("someone else's\n").size());
}

TEST_F(Archival, ChecksBeforeTheFirstRename) {
  write(note_path(1, "first"), "# First\n");
  write(note_path(2, "second"), "# Second\n");
  const auto before = files(root);
  // A destination that appears after discovery but before the checks.
  const std::filesystem::path planted = root / ".ai/_archive/knowledge/repo/notes" / (testing::stamp(2) + "__NOTE-second.md");
  // The destination appears while its existence check runs, so the check fails before any rename.
  operations.before_exists = [&](const std::filesystem::path& path) {
    if (path == planted) write_file(planted, "someone else's\n");
  };
  EXPECT_EQ(failure({note_path(1, "first"), note_path(2, "second")}, 0),
            "memory archive failed: archive destination already exists: .ai/_archive/knowledge/repo/notes/" +
                testing::stamp(2) + "__NOTE-second.md");
  EXPECT_EQ(operations.renames, 0);
  // The planted file is removed so the tree can be compared with the one taken before.
  std::filesystem::remove(planted);
  EXPECT_EQ(files(root), before);

  // A source that went away after discovery.
  operations.before_exists = [&](const std::filesystem::path& path) {
    // The second note vanishes during its existence check, so the run stops before the first note
    // moves.
    if (path == root / note_path(2, "second")) std::filesystem::remove(path);
  };
  EXPECT_EQ(failure({note_path(1, "first"), note_path(2, "second")}, 0),
            "memory archive failed: source no longer exists: " + note_path(2, "second"));
  EXPECT_EQ(operations.renames, 0);
  EXPECT_TRUE(std::filesystem::exists(root / note_path(1, "first")));
}

// Moves a directory out of the repository and leaves in its place a link to
// where it went, or a regular file.
enum class Replacement { Link, File };
// The directory is renamed away first, so its old path is free for the link or the file that
// replaces it.
void move_out(const std::filesystem::path& directory, const std::filesystem::path& outside, Replacement replacement) {
  std::filesystem::create_directories(outside.parent_path());
  std::filesystem::rename(directory, outside);
  if (replacement == Replacement::Link) {
    std::filesystem::create_directory_symlink(outside, directory);
  } else {
    write_file(directory, "not a directory\n");
  }
}

// Builds the same "text (os error N)" form the archive uses, so expected messages follow the
// platform's wording.
std::string error_text(int error) { return os_error_text(OsError{error}); }

TEST_F(Archival, TheArchiveChainIsNeverFollowedThroughALink) {
  // Replaced after planning: the archive directory the notes go to, or one of its ancestors.
  const struct {
    const char* replaced;
    Replacement replacement;
    int error;
  } cases[] = {
      {".ai/_archive/knowledge/repo/notes", Replacement::Link, ELOOP},
      {".ai/_archive/knowledge", Replacement::Link, ELOOP},
      {".ai/_archive/knowledge/repo/notes", Replacement::File, ENOTDIR},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.replaced) + (c.replacement == Replacement::Link ? " as a link" : " as a file"));
    // Each case gets fresh repoN, stateN and outsideN paths, because root and database are fixture
    // members shared across iterations.
    root = directory.path() / ("repo" + std::to_string(++n));
    database = directory.path() / ("state" + std::to_string(n)) / "memory.sqlite";
    const std::filesystem::path outside = directory.path() / ("outside" + std::to_string(n)) / "target";
    std::vector<std::filesystem::path> requested;
    for (int note = 1; note <= 3; ++note) {
      requested.push_back(note_path(note, "n"));
      write(requested.back(), "# N\n");
    }
    // Pre-creating the archive chain gives move_out a real directory to replace.
    std::filesystem::create_directories(root / ".ai/_archive/knowledge/repo/notes");
    bool replaced = false;
    operations.before_exists = [&](const std::filesystem::path&) {
      // std::exchange returns false only once, so the tree is changed at the first existence check
      // and then left alone.
      if (!std::exchange(replaced, true)) move_out(root / c.replaced, outside, c.replacement);
    };
    EXPECT_EQ(failure(requested, 0), "create archive directory " +
                                          (root / ".ai/_archive/knowledge/repo/notes").string() + ": " +
                                          error_text(c.error));
    EXPECT_EQ(operations.renames, 0);
    for (const auto& source : requested) EXPECT_TRUE(std::filesystem::exists(root / source)) << source;
    EXPECT_TRUE(files(outside).empty());
    EXPECT_FALSE(std::filesystem::exists(database));
    // Reset so the next case counts only its own renames.
    operations.renames = 0;
  }
}

TEST_F(Archival, ALinkInTheSourceChainFailsTheRenameAndIsRolledBack) {
  const std::string note = note_path(1, "first");
  const std::string task = task_path("completed", 2, "done");
  write(note, "# First\n");
  write(task, "# Done\n");
  auto before = files(root);
  const std::filesystem::path outside = directory.path() / "outside" / "completed";
  // The task's lifecycle directory, swapped for a link just before its move.
  operations.before_rename = [&](int n, const auto&, const auto&) {
    // Just before the task's rename, its lifecycle directory is moved out, task included, and
    // replaced by a link. The rename through that link fails with ELOOP.
    if (n == 2) move_out(root / ".ai/tasks/completed", outside, Replacement::Link);
    return 0;
  };
  EXPECT_EQ(failure({note, task}, 0), "archive memory source " + (root / task).string() + ": " + error_text(ELOOP));
  // The task left the repository together with its directory, so it is dropped from the
  // before-state; everything else, the rolled-back note included, must match.
  EXPECT_EQ(before.erase(task), 1u);
  EXPECT_EQ(files(root), before);
  EXPECT_EQ(files(outside.parent_path()).size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(outside / std::filesystem::path(task).filename()));
}

TEST_F(Archival, ARollbackThatMeetsALinkFails) {
  const std::string first = note_path(1, "first");
  const std::string second = note_path(2, "second");
  write(first, "# First\n");
  write(second, "# Second\n");
  const std::filesystem::path outside = directory.path() / "outside" / "notes";
  // The second move fails after the notes directory, where the first note
  // must go back to, became a link out of the repository.
  operations.before_rename = [&](int n, const auto&, const auto&) {
    if (n != 2) return 0;
    // The notes directory, with the second note still in it, is moved out and linked. The second
    // move then reports EIO, and moving the first note back through the link fails with ELOOP.
    move_out(root / ".ai/knowledge/repo/notes", outside, Replacement::Link);
    return EIO;
  };
  EXPECT_EQ(failure({first, second}, 0), "memory archive failed: move " + second + " failed: " + error_text(EIO) +
                                             "; rollback also failed: " + error_text(ELOOP));
  // The second note stays outside and the first stays in the archive, since neither rollback nor
  // the failed move could place them.
  const std::map<std::string, std::string> left_outside = files(outside);
  EXPECT_EQ(left_outside.size(), 1u);
  EXPECT_EQ(left_outside.count(std::filesystem::path(second).filename().string()), 1u);
  EXPECT_TRUE(
      std::filesystem::exists(root / ".ai/_archive/knowledge/repo/notes" / std::filesystem::path(first).filename()));
}

TEST_F(Archival, AFailingSyncRestoresEverySource) {
  write(task_path("completed", 1, "done"), "# Done\n");
  write(skill_path("helper"), "# Helper\n");
  write(skill_path("helper", "data/file.txt"), "support\n");
  const auto before = files(root);
  // A regular file where the database's parent directory must go makes the sync fail after the
  // moves.
  write_file(directory.path() / "blocker", "a file where a directory must be");
  database = directory.path() / "blocker" / "memory.sqlite";
  const std::string message = failure({task_path("completed", 1, "done"), skill_path("helper", "")}, 0);
  EXPECT_EQ(message.rfind("create database directory " + (directory.path() / "blocker").string() + ": ", 0), 0u)
      << message;
  EXPECT_EQ(files(root), before);

  // The sync fails and so does moving back.
  operations.renames = 0;
  // The two forward moves succeed, and their rollbacks, renames 3 and 4, fail.
  operations.before_rename = [](int n, const auto&, const auto&) { return n > 2 ? EIO : 0; };
  const std::string both = failure({task_path("completed", 1, "done"), skill_path("helper", "")}, 0);
  EXPECT_NE(both.find("; source rollback also failed: Input/output error (os error 5)"), std::string::npos) << both;
  // With a failed rollback, the message gains the "memory archive failed: " prefix, which the
  // plain sync failure above lacks.
  EXPECT_EQ(both.rfind("memory archive failed: create database directory ", 0), 0u) << both;
}

}  // namespace
}  // namespace vorlen::memory::engine
