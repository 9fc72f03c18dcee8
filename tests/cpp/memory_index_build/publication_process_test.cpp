// Publication across processes and threads: a disk-full child, a child killed mid-build, concurrent publishers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "memory/engine/main/publish_discovery.hpp"
#include "memory/engine/main/rebuild_memory_index.hpp"
#include "memory/source/main/collect_memory_sources.hpp"
#include "tests/cpp/memory_index_build/index_fixture.hpp"

namespace vorlen::memory::engine {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;

// Members initialize in declaration order, so dir exists before tree and database are derived from
// it; the index gets its own directory, so tests can list everything publication leaves there.
struct LargeRepository {
  testing::TempDir dir;
  testing::MemoryTree tree{dir / "repo"};
  fs::path database = dir / "index" / "memory.db";

  // Each note has a title, a link and a 900-byte body, so build work and index size grow with the
  // count; stamp keeps timestamps distinct below 10^6 notes.
  explicit LargeRepository(int documents) {
    const std::string body(900, 'x');
    for (int i = 0; i < documents; ++i) {
      tree.note(testing::stamp(static_cast<std::uint64_t>(i)), "n" + std::to_string(i),
                "# Note " + std::to_string(i) + "\n\n- item [[other]]\n\n" + body + "\n");
    }
  }
};

std::vector<std::string> names_in(const fs::path& directory) { return testing::directory_names(directory); }

// Runs `body` in a child process; its exit status and what it wrote to the pipe.
struct ChildOutcome {
  int status = 0;
  std::string output;
};

template <typename F>
pid_t spawn(F&& body, int& read_end) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  // In the child, where fork returned 0: the unused read end is closed, body runs, its text goes
  // down the pipe, and _exit gives status 0 for empty text and 1 otherwise; _exit skips atexit
  // handlers and stdio flushing, so buffers copied from the parent are not written twice.
  if (pid == 0) {
    ::close(pipe_ends[0]);
    const std::string message = body();
    (void)!::write(pipe_ends[1], message.data(), message.size());
    ::_exit(message.empty() ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  // The parent closes the write end first, so its reads see end of file once the child exits; the
  // caller owns read_end and hands it to finish.
  read_end = pipe_ends[0];
  return pid;
}

ChildOutcome finish(pid_t pid, int read_end) {
  ChildOutcome outcome;
  char buffer[4096];
  // Reads to end of file before waitpid, so a child writing more than the pipe holds cannot block
  // while the parent waits; status keeps waitpid's raw value.
  ssize_t got;
  while ((got = ::read(read_end, buffer, sizeof buffer)) > 0) outcome.output.append(buffer, static_cast<std::size_t>(got));
  ::close(read_end);
  ::waitpid(pid, &outcome.status, 0);
  return outcome;
}

// The error text of a rebuild, empty on success.
std::string rebuild_text(const fs::path& root, const fs::path& database) {
  auto rebuilt = rebuild_memory_index(root, database);
  return rebuilt.ok() ? std::string() : rebuilt.error().display();
}

void expect_valid_index(const fs::path& database, std::int64_t documents) {
  auto index = testing::open_index(database);
  // integrity_check returns the single row "ok" for an intact database.
  EXPECT_EQ(testing::rows(index, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  // The meta table must hold exactly one row, "3|1".
  EXPECT_EQ(testing::rows(index, "SELECT * FROM meta"), std::vector<std::string>{"3|1"});
  EXPECT_EQ(testing::scalar(index, "SELECT count(*) FROM documents"), documents);
}

TEST(PublicationProcesses, DiskFullInTheBuildLeavesThePreviousIndex) {
  LargeRepository repo(300);
  // A first successful build supplies the previous index that the failing build must leave intact.
  ASSERT_EQ(rebuild_text(repo.tree.root(), repo.database), "");
  const auto previous = file_bytes(repo.database);
  int read_end = -1;
  const pid_t child = spawn(
      [&] {
        // Writes beyond the limit fail with EFBIG instead of killing the process.
        ::signal(SIGXFSZ, SIG_IGN);
        // Caps, soft and hard, any file the child writes at 64 KiB; set after fork, it binds only
        // the child.
        struct rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string text = rebuild_text(repo.tree.root(), repo.database);
        // A build that succeeds anyway becomes a fixed text, so exit status 1 alone cannot hide a
        // success.
        return text.empty() ? std::string("unexpected success") : text;
      },
      read_end);
  const ChildOutcome outcome = finish(child, read_end);
  ASSERT_TRUE(WIFEXITED(outcome.status));
  EXPECT_EQ(WEXITSTATUS(outcome.status), 1);
  // SQLite reports the refused write as a full disk or an I/O error, depending on where it falls.
  EXPECT_NE(outcome.output, "unexpected success");
  // The index is byte for byte the first build and nothing else is in its directory, so the
  // failing build removed its temporary files.
  EXPECT_EQ(file_bytes(repo.database), previous);
  EXPECT_EQ(names_in(repo.database.parent_path()), std::vector<std::string>{"memory.db"});
}

TEST(PublicationProcesses, ChildKilledMidBuildLeavesOnlyItsTemporaryFile) {
  // 3000 notes make the build long enough to see the temporary database before the kill.
  LargeRepository repo(3000);
  ASSERT_EQ(rebuild_text(repo.tree.root(), repo.database), "");
  const auto previous = file_bytes(repo.database);
  int read_end = -1;
  const pid_t child = spawn([&] { return rebuild_text(repo.tree.root(), repo.database); }, read_end);
  // The temporary name carries the child's pid, so this prefix matches only the child's file.
  const std::string marker = ".memory.db.vorlen-memory-" + std::to_string(child) + "-";
  bool seen = false;
  // Polls up to 20000 times with 200 microsecond pauses, about four seconds of sleep.
  for (int attempt = 0; attempt < 20000 && !seen; ++attempt) {
    for (const auto& name : names_in(repo.database.parent_path())) seen = seen || name.starts_with(marker);
    if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(child, SIGKILL);
  // The child is killed and reaped before any assertion, so a failed assertion never returns with
  // the child still running.
  const ChildOutcome outcome = finish(child, read_end);
  ASSERT_TRUE(seen) << "the child's temporary database never appeared";
  // A child that exited on its own finished its build, and the rest would prove nothing about an
  // interrupted one.
  ASSERT_TRUE(WIFSIGNALED(outcome.status)) << "the child finished before it was killed";
  EXPECT_EQ(file_bytes(repo.database), previous);
  const auto names = names_in(repo.database.parent_path());
  // The temporary name's leading dot sorts it before memory.db; a killed child cannot remove it,
  // and no sidecar may remain beside it.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].starts_with(marker)) << names[0];
  EXPECT_EQ(names[1], "memory.db");
  // The surviving index still passes the integrity check and holds all 3000 documents.
  expect_valid_index(repo.database, 3000);
}

TEST(PublicationProcesses, TwoThreadsPublishingToOneTarget) {
  LargeRepository repo(40);
  // Discovered once: what runs concurrently here is publication.
  const source::DiscoveryResult discovery = source::collect_memory_sources(repo.tree.root());
  // One slot per thread, each written only by its own thread, so the vector needs no lock.
  std::vector<std::string> failures(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    // t is captured by value so each thread keeps its own slot index; everything else is shared by
    // reference.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5 && failures[t].empty(); ++round) {
        auto published = publish_discovery(discovery, repo.database, false);
        if (!published) failures[t] = published.error().display();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(names_in(repo.database.parent_path()), std::vector<std::string>{"memory.db"});
  expect_valid_index(repo.database, 40);
}

TEST(PublicationProcesses, TwoProcessesPublishingToOneTarget) {
  LargeRepository repo(40);
  std::vector<std::pair<pid_t, int>> children;
  for (int p = 0; p < 2; ++p) {
    int read_end = -1;
    const pid_t pid = spawn(
        [&] {
          for (int round = 0; round < 5; ++round) {
            // The first failing round's text ends the child and gives exit status 1.
            if (std::string text = rebuild_text(repo.tree.root(), repo.database); !text.empty()) return text;
          }
          return std::string();
        },
        read_end);
    children.emplace_back(pid, read_end);
  }
  // Both children are reaped before the directory is inspected, so both have finished publishing.
  for (const auto& [pid, read_end] : children) {
    const ChildOutcome outcome = finish(pid, read_end);
    ASSERT_TRUE(WIFEXITED(outcome.status));
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0) << outcome.output;
  }
  EXPECT_EQ(names_in(repo.database.parent_path()), std::vector<std::string>{"memory.db"});
  expect_valid_index(repo.database, 40);
}

}  // namespace
}  // namespace vorlen::memory::engine
