// Publication: temporary names, the counter, check and rebuild, and a fault at every step leaving the old index intact.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>

#include "memory/engine/helpers/publication/cleanup.hpp"
#include "memory/engine/helpers/publication/temporary_names.hpp"
#include "memory/engine/helpers/publication/writeback.hpp"
#include "memory/engine/main/check_memory.hpp"
#include "memory/engine/main/publish_discovery.hpp"
#include "memory/engine/main/rebuild_memory_index.hpp"
#include "memory/source/main/collect_memory_sources.hpp"
#include "tests/cpp/memory_index_build/index_fixture.hpp"

namespace vorlen::memory::engine {
namespace {

namespace fs = std::filesystem;
using publication::FileOperations;
using testing::file_bytes;
using testing::TempDir;

// Every file-system operation of publication recorded, and any one of them made to fail.
class FaultyOperations final : public FileOperations {
 public:
  // One kind per overridden operation; calls and scheduled failures are counted per kind.
  enum Kind { MakeDirectory, RemoveFile, CurrentDirectory, FlushFile, Rename, FlushDirectory };

  // The nth call (1-based) of the kind fails with the error number.
  void fail(Kind kind, int nth, int error) { failures_[{kind, nth}] = error; }

  struct Call {
    Kind kind;
    std::string path;
  };
  // Mutable because the overrides are const; each entry keeps kind and path, in call order.
  mutable std::vector<Call> calls;

  int make_directory(const fs::path& path) const override {
    return intercept(MakeDirectory, path, [&] { return FileOperations::make_directory(path); });
  }
  int remove_file(const fs::path& path) const override {
    return intercept(RemoveFile, path, [&] { return FileOperations::remove_file(path); });
  }
  int current_directory(fs::path& out) const override {
    // Current-directory calls have no path and are recorded with an empty one.
    return intercept(CurrentDirectory, "", [&] { return FileOperations::current_directory(out); });
  }
  int flush_file(const fs::path& path) const override {
    return intercept(FlushFile, path, [&] { return FileOperations::flush_file(path); });
  }
  int rename(const fs::path& from, const fs::path& to) const override {
    // Only the rename's source is recorded, which is how tests learn the temporary database's
    // name.
    return intercept(Rename, from, [&] { return FileOperations::rename(from, to); });
  }
  int flush_directory(const fs::path& path) const override {
    return intercept(FlushDirectory, path, [&] { return FileOperations::flush_directory(path); });
  }

  std::vector<std::string> paths(Kind kind) const {
    std::vector<std::string> out;
    for (const Call& call : calls) {
      if (call.kind == kind) out.push_back(call.path);
    }
    return out;
  }

 private:
  template <typename F>
  int intercept(Kind kind, const fs::path& path, F&& real) const {
    // Every call is recorded, failing or not, before the schedule is consulted.
    calls.push_back({kind, path.native()});
    // The first call of a kind counts as 1, matching the nth given to fail.
    const int nth = ++counts_[kind];
    // A scheduled failure returns its error number without running the real operation, so that
    // call changes nothing on disk.
    if (const auto found = failures_.find({kind, nth}); found != failures_.end()) return found->second;
    return real();
  }

  // Keyed by kind and 1-based call number; a second fail for the same key replaces the error
  // number.
  std::map<std::pair<Kind, int>, int> failures_;
  mutable std::map<Kind, int> counts_;
};

// The current directory for the lifetime of the object.
class ScopedWorkingDirectory {
 public:
  // The previous directory is saved before the change so the destructor can return to it; the
  // working directory belongs to the whole process, so every thread sees the change.
  explicit ScopedWorkingDirectory(const fs::path& path) : previous_(fs::current_path()) { fs::current_path(path); }
  ~ScopedWorkingDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// Uses the library's wording for an error number, so expected texts match what publication
// reports.
std::string os_text(int error) { return os_error_text(OsError{error}); }

// A repository with a clean memory tree of two notes.
struct Repository {
  TempDir dir;
  testing::MemoryTree tree{dir / "repo"};
  fs::path database = dir / "index" / "memory.db";

  Repository() {
    tree.note(testing::stamp(1), "first", "# First\n\nBody one.\n");
    tree.note(testing::stamp(2), "second", "# Second\n\nBody two.\n");
  }
  // Discovery runs anew on each call, so files added later, such as the stray one, are seen.
  source::DiscoveryResult discovery() const { return source::collect_memory_sources(tree.root()); }
  // A stray file in the memory root: one discovery diagnostic.
  void add_diagnostic() const { tree.file(".ai/stray.md", "# Stray\n"); }
};

// Names holding ".vorlen-memory-" are the temporary database and its sidecars; a missing directory
// has none.
std::vector<std::string> temporary_leftovers(const fs::path& directory) {
  std::vector<std::string> out;
  if (!fs::exists(directory)) return out;
  for (const std::string& name : testing::directory_names(directory)) {
    if (name.find(".vorlen-memory-") != std::string::npos) out.push_back(name);
  }
  return out;
}

// A published index, so that later failures have something to preserve.
std::string publish_previous(const Repository& repo) {
  auto first = rebuild_memory_index(repo.tree.root(), repo.database);
  EXPECT_TRUE(first.ok()) << first.error().display();
  // An unreadable index gives an empty string, which no published index equals.
  return file_bytes(repo.database).value_or("");
}

std::uint64_t counter_of(const std::string& temporary) {
  // From ".memory.db.vorlen-memory-4242-0.tmp" it captures the pid 4242 and the counter 0.
  static const std::regex pattern(R"(\.vorlen-memory-(\d+)-(\d+)\.tmp$)");
  std::smatch match;
  EXPECT_TRUE(std::regex_search(temporary, match, pattern)) << temporary;
  // The pid in the name must be this process's.
  EXPECT_EQ(match[1].str(), std::to_string(::getpid()));
  return std::stoull(match[2].str());
}

TEST(TemporaryNames, FileNameAndDirectoryOfTheDatabasePath) {
  // The file name is the last component; a trailing slash or "." falls back to the one before
  // ("a/b/." gives "b"), while "..", "/", "//", "." and "" give none.
  const std::pair<std::string, std::optional<std::string>> names[] = {
      {"memory.db", "memory.db"}, {"/repo/.cache/memory.db", "memory.db"}, {"a/b/", "b"},
      {"a/b/.", "b"},             {"./memory.db", "memory.db"},            {"/", std::nullopt},
      {"", std::nullopt},         {"a/..", std::nullopt},                  {".", std::nullopt},
      {"//", std::nullopt},
  };
  for (const auto& [path, expected] : names) EXPECT_EQ(publication::database_file_name(path), expected) << path;

  // A bare name lives in "."; repeated separators collapse, so "a//b.db" is in "a", and "a/b/"
  // names b, whose directory is "a".
  const std::pair<std::string, std::string> directories[] = {
      {"memory.db", "."}, {"./memory.db", "."}, {"/memory.db", "/"}, {"a/b/c.db", "a/b"}, {"a//b.db", "a"},
      {"a/b/", "a"},
  };
  for (const auto& [path, expected] : directories) {
    EXPECT_EQ(publication::database_directory(path).native(), expected) << path;
  }

  // The temporary path is the directory, a slash, a dot, the file name and
  // ".vorlen-memory-<pid>-<counter>.tmp".
  EXPECT_EQ(publication::temporary_database_path("/repo/.cache", "memory.db", 4242, 0).native(),
            "/repo/.cache/.memory.db.vorlen-memory-4242-0.tmp");
  // The name's bytes pass through unchanged, even one that is not valid UTF-8.
  EXPECT_EQ(publication::temporary_database_path(".", "m\xff.db", 7, 12).native(), "./.m\xff.db.vorlen-memory-7-12.tmp");
  // Under the root directory only one slash precedes the dot.
  EXPECT_EQ(publication::temporary_database_path("/", "m", 1, 2).native(), "/.m.vorlen-memory-1-2.tmp");
  // Sidecar names append -journal, -wal and -shm to the whole temporary path.
  const auto files = publication::temporary_files("d/.m.tmp");
  EXPECT_EQ(files.journal.native(), "d/.m.tmp-journal");
  EXPECT_EQ(files.write_ahead_log.native(), "d/.m.tmp-wal");
  EXPECT_EQ(files.shared_memory.native(), "d/.m.tmp-shm");
}

TEST(Publication, ConsecutivePublicationsTakeConsecutiveCounterValues) {
  Repository repo;
  FaultyOperations first, second;
  // A recorder per publication, so each one's single rename is found alone.
  ASSERT_TRUE(publish_discovery(repo.discovery(), repo.database, false, first).ok());
  ASSERT_TRUE(publish_discovery(repo.discovery(), repo.database, false, second).ok());
  ASSERT_EQ(first.paths(FaultyOperations::Rename).size(), 1u);
  ASSERT_EQ(second.paths(FaultyOperations::Rename).size(), 1u);
  // The counter belongs to the process and rises by one per publication.
  EXPECT_EQ(counter_of(second.paths(FaultyOperations::Rename)[0]),
            counter_of(first.paths(FaultyOperations::Rename)[0]) + 1);
  // The temporary database reaches the disk before the rename, the directory after it.
  ASSERT_GE(first.calls.size(), 3u);
  // The last three calls of a publication are checked in order.
  const auto& tail = first.calls;
  EXPECT_EQ(tail[tail.size() - 3].kind, FaultyOperations::FlushFile);
  // The flush and the rename act on the same temporary file.
  EXPECT_EQ(tail[tail.size() - 3].path, tail[tail.size() - 2].path);
  EXPECT_EQ(tail[tail.size() - 2].kind, FaultyOperations::Rename);
  EXPECT_EQ(first.calls.back().kind, FaultyOperations::FlushDirectory);
  // The directory flushed is the one holding the database.
  EXPECT_EQ(first.calls.back().path, (repo.dir / "index").native());
}

TEST(Publication, BareFileNamePublishesInTheWorkingDirectory) {
  Repository repo;
  fs::create_directories(repo.dir / "work");
  ScopedWorkingDirectory inside(repo.dir / "work");
  FaultyOperations files;
  auto published = publish_discovery(repo.discovery(), "memory.db", false, files);
  ASSERT_TRUE(published.ok()) << published.error().display();
  const auto renamed = files.paths(FaultyOperations::Rename);
  ASSERT_EQ(renamed.size(), 1u);
  // The working directory is put before "./.memory.db...", so the rename source is absolute and
  // keeps the "/./" that the directory "." yields.
  EXPECT_EQ(renamed[0], fs::current_path().native() + "/./.memory.db.vorlen-memory-" + std::to_string(::getpid()) +
                            "-" + std::to_string(counter_of(renamed[0])) + ".tmp");
  // Only the published index remains in the working directory.
  EXPECT_EQ(testing::directory_names(repo.dir / "work"), std::vector<std::string>{"memory.db"});
}

TEST(Publication, PathWithoutFileNameFailsBeforeTouchingAnything) {
  Repository repo;
  // Each path lacks a file name: the root, the empty path and one ending in "..".
  for (const std::string path : {"/", "", "some/dir/.."}) {
    FaultyOperations files;
    auto published = publish_discovery(repo.discovery(), path, false, files);
    ASSERT_FALSE(published.ok());
    EXPECT_EQ(published.error().display(), "database path has no file name: " + path);
    // The name check comes before any file-system operation.
    EXPECT_TRUE(files.calls.empty());
  }
}

TEST(Publication, MissingDirectoriesAreCreated) {
  Repository repo;
  const fs::path deep = repo.dir / "a" / "b" / "c" / "memory.db";
  // Three missing levels are created, and the deepest then holds only the index.
  ASSERT_TRUE(rebuild_memory_index(repo.tree.root(), deep).ok());
  EXPECT_EQ(testing::directory_names(deep.parent_path()), std::vector<std::string>{"memory.db"});
}

TEST(Publication, NameFromOutsideTheUriSchemeIsAPlainPath) {
  // With URI names allowed, SQLite would read "file:x/.memory.db..." as a URI for x/.memory.db....
  Repository repo;
  fs::create_directories(repo.dir / "work" / "x");
  ScopedWorkingDirectory inside(repo.dir / "work");
  ASSERT_TRUE(rebuild_memory_index(repo.tree.root(), "file:x/memory.db").ok());
  // "file:x" is an ordinary directory name beside x and gets the index, while x stays empty.
  EXPECT_EQ(testing::directory_names(repo.dir / "work"), (std::vector<std::string>{"file:x", "x"}));
  EXPECT_EQ(testing::directory_names(repo.dir / "work" / "file:x"), std::vector<std::string>{"memory.db"});
  EXPECT_TRUE(testing::directory_names(repo.dir / "work" / "x").empty());
}

TEST(EarlyWriteback, NeitherAMissingFileNorRepeatedRequestsChangeOrBlockAnything) {
  TempDir dir;
  const fs::path file = dir.path() / "pages";
  {
    // A writeback over a file that does not exist yet is created, started and destroyed without
    // error.
    publication::EarlyWriteback missing(file);
    missing.start();
  }
  // One MiB per round: 1 << 20 = 1048576 bytes.
  const std::string bytes(1 << 20, 'x');
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  {
    publication::EarlyWriteback writeback(file);
    for (int round = 0; round < 8; ++round) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
      std::fflush(out);
      // After the flush, the round's bytes are in the file before writeback is requested again.
      writeback.start();
    }
  }
  std::fclose(out);
  // Eight rounds of 1048576 bytes give exactly 8388608, so the repeated requests neither dropped
  // nor added bytes.
  EXPECT_EQ(fs::file_size(file), 8u * bytes.size());
}

TEST(CheckMemory, DiagnosticsLeaveTheTargetAsItWas) {
  Repository repo;
  repo.add_diagnostic();
  // No index yet: none appears.
  auto absent = check_memory(repo.tree.root(), repo.database);
  // check succeeds even though the diagnostic blocks publication.
  ASSERT_TRUE(absent.ok()) << absent.error().display();
  // counts stays empty when nothing is published.
  EXPECT_FALSE(absent->counts.has_value());
  ASSERT_EQ(absent->diagnostics.size(), 1u);
  EXPECT_EQ(absent->diagnostics[0].code, "MEM002");
  // Neither an index nor a temporary file appears.
  EXPECT_FALSE(fs::exists(repo.database));
  EXPECT_TRUE(temporary_leftovers(repo.database.parent_path()).empty());

  // An existing index stays byte for byte.
  const std::string previous = publish_previous(repo);
  // The previous index comes from rebuild, which publishes despite the stray file; check must then
  // leave it alone.
  auto kept = check_memory(repo.tree.root(), repo.database);
  ASSERT_TRUE(kept.ok());
  // With the diagnostic still there, check again publishes nothing.
  EXPECT_FALSE(kept->counts.has_value());
  EXPECT_EQ(file_bytes(repo.database), previous);
  EXPECT_EQ(testing::directory_names(repo.database.parent_path()), std::vector<std::string>{"memory.db"});
}

TEST(CheckMemory, CleanTreePublishesAndRebuildIgnoresDiagnostics) {
  Repository repo;
  // On a clean tree, check publishes and reports counts.
  auto checked = check_memory(repo.tree.root(), repo.database);
  ASSERT_TRUE(checked.ok()) << checked.error().display();
  ASSERT_TRUE(checked->counts.has_value());
  EXPECT_TRUE(checked->diagnostics.empty());
  EXPECT_EQ(checked->counts->documents, 2u);
  auto index = testing::open_index(repo.database);
  EXPECT_EQ(testing::scalar(index, "SELECT count(*) FROM documents"), 2);

  repo.add_diagnostic();
  repo.tree.note(testing::stamp(3), "third", "# Third\n");
  // Rebuild publishes even with the stray file present and reports it as one discovery diagnostic.
  auto rebuilt = rebuild_memory_index(repo.tree.root(), repo.database);
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().display();
  EXPECT_EQ(rebuilt->documents, 3u);
  EXPECT_EQ(rebuilt->discovery_diagnostics, 1u);
  auto reopened = testing::open_index(repo.database);
  EXPECT_EQ(testing::scalar(reopened, "SELECT count(*) FROM documents"), 3);
}

// One fault per step; the previous index must survive every one of them.
TEST(PublicationFaults, EveryStepLeavesThePreviousIndex) {
  struct Case {
    std::string name;
    FaultyOperations::Kind kind;
    int nth;
    int error;
    // When set, a diagnostic is added and publication runs with its rollback flag, so the first
    // removal is of the temporary database itself.
    bool rollback_invalid;
    // The error text, given the database, the temporary database and its directory.
    std::function<std::string(const std::string& db, const std::string& tmp)> expected;
    // The temporary database stays on these roads, as publication leaves it there.
    bool leaves_temporary = false;
  };
  // RemoveFile calls 1 and 2 remove the journal and log sidecars, as their texts show; call 4
  // follows a failed rename. A failed flush names the temporary database, a failed rename the
  // target.
  const std::vector<Case> cases = {
      {"journal removal", FaultyOperations::RemoveFile, 1, EIO, false,
       [](const std::string&, const std::string& tmp) {
         return "remove temporary SQLite sidecar " + tmp + "-journal: " + os_text(EIO);
       }},
      {"write-ahead log removal", FaultyOperations::RemoveFile, 2, EBUSY, false,
       [](const std::string&, const std::string& tmp) {
         return "remove temporary SQLite sidecar " + tmp + "-wal: " + os_text(EBUSY);
       }},
      {"flush", FaultyOperations::FlushFile, 1, EIO, false,
       [](const std::string&, const std::string& tmp) { return "publish memory index " + tmp + ": " + os_text(EIO); }},
      {"rename", FaultyOperations::Rename, 1, EXDEV, false,
       [](const std::string& db, const std::string&) { return "publish memory index " + db + ": " + os_text(EXDEV); }},
      {"rename, then removal of the temporary database", FaultyOperations::RemoveFile, 4, EPERM, false,
       [](const std::string& db, const std::string& tmp) {
         // The cleanup failure is appended to the rename error it followed.
         return "publish memory index " + db + ": " + os_text(EXDEV) + "; also failed to remove temporary file " +
                tmp + ": " + os_text(EPERM);
       }},
      {"removal of a rolled-back index", FaultyOperations::RemoveFile, 1, EIO, true,
       [](const std::string&, const std::string& tmp) {
         // The failed removal under rollback names the temporary database and leaves it on disk.
         return "remove invalid memory index " + tmp + ": " + os_text(EIO);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repository repo;
    const std::string previous = publish_previous(repo);
    if (c.rollback_invalid) repo.add_diagnostic();
    FaultyOperations files;
    files.fail(c.kind, c.nth, c.error);
    // This case also needs the rename to fail, so that the temporary database gets removed and
    // that removal can fail.
    if (c.name.starts_with("rename, then")) files.fail(FaultyOperations::Rename, 1, EXDEV);
    auto published = publish_discovery(repo.discovery(), repo.database, c.rollback_invalid, files);
    ASSERT_FALSE(published.ok());
    const auto renamed = files.paths(FaultyOperations::RemoveFile);
    // Every case removes something, so the first removal identifies the temporary database.
    ASSERT_FALSE(renamed.empty());
    // The first removal is of the temporary database or one of its sidecars.
    std::string tmp = renamed[0];
    // Strips any sidecar suffix, so tmp names the temporary database itself.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      if (tmp.ends_with(suffix)) tmp.resize(tmp.size() - std::strlen(suffix));
    }
    EXPECT_EQ(published.error().display(), c.expected(repo.database.native(), tmp));
    // Whatever step fails, the previous index is unchanged.
    EXPECT_EQ(file_bytes(repo.database), previous);
    const auto left = temporary_leftovers(repo.database.parent_path());
    if (c.leaves_temporary) {
      // Only the failed rollback removal leaves the temporary database, as the single leftover.
      EXPECT_EQ(left, std::vector<std::string>{fs::path(tmp).filename().native()});
    } else {
      // left.front() is evaluated only when the check fails, and then left is not empty.
      EXPECT_TRUE(left.empty()) << left.front();
    }
  }
}

TEST(PublicationFaults, CleanupFailuresNestInRemovalOrder) {
  Repository repo;
  const std::string previous = publish_previous(repo);
  FaultyOperations files;
  // The rename fails, so cleanup removes the temporary files.
  files.fail(FaultyOperations::Rename, 1, EXDEV);
  // After the three sidecar removals: the temporary database, then the log.
  files.fail(FaultyOperations::RemoveFile, 4, EACCES);
  files.fail(FaultyOperations::RemoveFile, 6, EROFS);
  auto published = publish_discovery(repo.discovery(), repo.database, false, files);
  ASSERT_FALSE(published.ok());
  // The fourth removal is of the temporary database, whose path every message quotes.
  const std::string tmp = files.paths(FaultyOperations::RemoveFile)[3];
  // Each failed cleanup removal appends "; also failed to remove temporary file <path>: <error>"
  // to the rename error, in the order the removals ran.
  EXPECT_EQ(published.error().display(), "publish memory index " + repo.database.native() + ": " + os_text(EXDEV) +
                                             "; also failed to remove temporary file " + tmp + ": " +
                                             os_text(EACCES) + "; also failed to remove temporary file " + tmp +
                                             "-wal: " + os_text(EROFS));
  EXPECT_EQ(file_bytes(repo.database), previous);
  // The second removal after a failed rename takes the temporary database away.
  EXPECT_TRUE(temporary_leftovers(repo.database.parent_path()).empty());
}

TEST(PublicationFaults, DirectoryCreation) {
  Repository repo;
  // A regular file where the directory must be.
  testing::write_file(repo.dir / "blocked", "not a directory");
  // A regular file sits where the directory must be, so creating it fails with EEXIST.
  auto blocked = rebuild_memory_index(repo.tree.root(), repo.dir / "blocked" / "memory.db");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().display(), "create database directory " + (repo.dir / "blocked").native() + ": " +
                                           os_text(EEXIST));
  // The blocking file is left as it was.
  EXPECT_EQ(file_bytes(repo.dir / "blocked"), "not a directory");

  // An injected failure while making a missing ancestor reports the directory asked for.
  FaultyOperations files;
  // The second directory creation fails with ENOSPC.
  files.fail(FaultyOperations::MakeDirectory, 2, ENOSPC);
  const fs::path database = repo.dir / "x" / "y" / "memory.db";
  auto failed = publish_discovery(repo.discovery(), database, false, files);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().display(),
            "create database directory " + database.parent_path().native() + ": " + os_text(ENOSPC));
  // The failure stops before the database's parent exists.
  EXPECT_FALSE(fs::exists(database.parent_path()));
}

TEST(PublicationFaults, WorkingDirectoryUnknownLeavesTheTemporaryDatabase) {
  Repository repo;
  // With repo.dir as working directory, the bare name puts the temporary database there.
  ScopedWorkingDirectory inside(repo.dir.path());
  FaultyOperations files;
  // The working directory cannot be resolved, so the temporary path cannot be made absolute and
  // publication stops.
  files.fail(FaultyOperations::CurrentDirectory, 1, ENOENT);
  auto published = publish_discovery(repo.discovery(), "memory.db", false, files);
  ASSERT_FALSE(published.ok());
  const auto left = temporary_leftovers(repo.dir.path());
  // Exactly one temporary name is left, and the error quotes it in its "./" form.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(published.error().display(),
            "prepare atomic memory index publication ./" + left[0] + ": " + os_text(ENOENT));
  // The test removes the leftover itself, since publication leaves it.
  for (const auto& name : left) fs::remove(repo.dir / name);
  EXPECT_FALSE(fs::exists(repo.dir / "memory.db"));
}

TEST(PublicationFaults, RenameOntoANonEmptyDirectory) {
  Repository repo;
  // The database path is a directory holding a file, so the rename cannot replace it.
  testing::write_file(repo.database / "inside", "kept");
  auto published = rebuild_memory_index(repo.tree.root(), repo.database);
  ASSERT_FALSE(published.ok());
  // Only the prefix is checked, so the operating system's error text for this rename is not
  // pinned.
  EXPECT_TRUE(published.error().display().starts_with("publish memory index " + repo.database.native() + ": "))
      << published.error().display();
  EXPECT_EQ(file_bytes(repo.database / "inside"), "kept");
  // Cleanup after the failed rename removed every temporary file, and the directory's file keeps
  // its content.
  EXPECT_TRUE(temporary_leftovers(repo.database.parent_path()).empty());
}

TEST(PublicationFaults, DirectoryFlushIsBestEffort) {
  Repository repo;
  FaultyOperations files;
  // A failing directory flush after the rename does not fail publication.
  files.fail(FaultyOperations::FlushDirectory, 1, EIO);
  auto published = publish_discovery(repo.discovery(), repo.database, false, files);
  ASSERT_TRUE(published.ok()) << published.error().display();
  EXPECT_TRUE(fs::exists(repo.database));
}

TEST(PublicationFaults, OverLongNameFailsTheTemporaryOpen) {
  // The temporary name is longer than any file name may be: the open fails,
  // and the removals find nothing to remove rather than failing four times.
  Repository repo;
  // The temporary name adds a leading dot, ".vorlen-memory-" and ".tmp", 20 characters, to the 240
  // of this name, before any pid or counter digits.
  const fs::path database = repo.dir / "index" / std::string(240, 'n');
  testing::write_file(database, "previous");
  auto published = rebuild_memory_index(repo.tree.root(), database);
  ASSERT_FALSE(published.ok());
  // The text is SQLite's own open error.
  EXPECT_EQ(published.error().display(), "open temporary memory index: unable to open database file");
  EXPECT_EQ(file_bytes(database), "previous");
  // The previous file is untouched and nothing else was created beside it.
  EXPECT_EQ(testing::directory_names(database.parent_path()), std::vector<std::string>{database.filename()});
}

}  // namespace
}  // namespace vorlen::memory::engine
