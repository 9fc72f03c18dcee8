// Work asked to stop: queries end, waits for a lock give up, and a publication stopped anywhere publishes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "index_fixture.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "memory/engine/main/query_memory_index.hpp"
#include "memory/engine/main/rebuild_memory_index.hpp"
#include "memory/engine/main/sync_memory_index.hpp"
#include "support/interruption.hpp"

namespace vorlen::memory::engine {
namespace {

namespace interruption = support::interruption;
using std::chrono::steady_clock;

// Says stop from its `stop_at`-th call on.
struct CountingPoll {
  int calls = 0;
  int stop_at = INT_MAX;
  static bool poll(void* self) {
    auto& p = *static_cast<CountingPoll*>(self);
    return ++p.calls >= p.stop_at;
  }
};

// Says stop once its moment has passed.
struct DeadlinePoll {
  steady_clock::time_point deadline;
  static bool poll(void* self) { return steady_clock::now() >= static_cast<DeadlinePoll*>(self)->deadline; }
};

constexpr auto kEveryLook = steady_clock::duration::zero();

TEST(Interruption, AnEndlessQueryEnds) {
  testing::TemporaryDirectory directory;
  const auto index = directory.path() / "memory.sqlite";
  testing::write_index(index, 1);
  const auto before = testing::snapshot(directory.path());
  DeadlinePoll soon{steady_clock::now() + std::chrono::milliseconds(100)};
  interruption::Scope scope(&DeadlinePoll::poll, &soon, kEveryLook);
  auto result = query_memory_index(
      index, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c", 1);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "read memory query row: interrupted");
  EXPECT_TRUE(scope.stopped());
  EXPECT_EQ(testing::snapshot(directory.path()), before);
}

TEST(Interruption, AWaitForALockGivesUp) {
  testing::TemporaryDirectory directory;
  const auto index = directory.path() / "memory.sqlite";
  testing::write_index(index, 1);
  auto holder = sqlite::Connection::open(index.native(), sqlite::kOpenReadWriteCreate);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->exec("BEGIN EXCLUSIVE"));
  DeadlinePoll soon{steady_clock::now() + std::chrono::milliseconds(100)};
  interruption::Scope scope(&DeadlinePoll::poll, &soon, kEveryLook);
  const auto started = steady_clock::now();
  auto result = query_memory_index(index, "SELECT count(*) FROM memory.documents", 1);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "attach read-only memory index: database is locked");
  // The busy timeout is five seconds.
  EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(2));
}

class StoppedPublication : public ::testing::Test {
 protected:
  void SetUp() override {
    write(testing::task_path("in-progress", 1, "first"), "# First\n\nSee [[task:" + testing::stamp(2) + "]].\n");
    write(testing::task_path("not-started", 2, "second"), "# Second\n\n## Steps\n\n- [ ] one\n");
    write(testing::note_path(3, "remark"), "# Remark\n\nText #tag.\n");
    write(testing::skill_path("helper"), "# Helper\n\nUse it.\n");
    write(testing::skill_path("helper", "two.txt"), "two\n");
    ASSERT_TRUE(rebuild_memory_index(root_, database_));
    write(testing::note_path(4, "late"), "# Late\n");
  }
  void write(const std::string& relative, std::string_view content) { testing::write_file(root_ / relative, content); }

  testing::TemporaryDirectory directory_;
  std::filesystem::path root_ = directory_.path() / "repo";
  std::filesystem::path database_ = directory_.path() / "state" / "memory.sqlite";
};

// Every look at the stop check is a point where the work may be stopped: a
// stop at any of them leaves the old index and no temporary file. How many
// looks a call makes varies a little, since the calling thread takes a share
// of the pool's tasks, so each is tried as the k-th look for k up to the
// count of an unstopped call; a call that ends before its k-th look is
// simply done.
TEST_F(StoppedPublication, AStopAtAnyLookPublishesNothing) {
  const auto rebuild = [&] { return rebuild_memory_index(root_, database_).ok(); };
  const auto sync = [&] { return sync_memory_index(root_, database_).ok(); };
  for (const auto& [name, call] :
       {std::pair{"rebuild", std::function<bool()>(rebuild)}, std::pair{"sync", std::function<bool()>(sync)}}) {
    int looks = 0;
    {
      CountingPoll never;
      interruption::Scope scope(&CountingPoll::poll, &never, kEveryLook);
      ASSERT_TRUE(call()) << name;
      looks = never.calls;
    }
    ASSERT_GT(looks, 10) << name;
    int stops = 0;
    for (int k = 1; k <= looks; ++k) {
      // A change that the call must publish.
      write(testing::note_path(100 + k, "more"), "# More\n");
      const auto before = testing::snapshot(database_.parent_path());
      CountingPoll stopping{.stop_at = k};
      interruption::Scope scope(&CountingPoll::poll, &stopping, kEveryLook);
      const bool done = call();
      EXPECT_NE(done, scope.stopped()) << name << " " << k;
      if (!scope.stopped()) continue;
      ++stops;
      EXPECT_EQ(testing::snapshot(database_.parent_path()), before) << name << " " << k;
    }
    EXPECT_GE(stops, looks - looks / 4) << name;
  }
}

}  // namespace
}  // namespace vorlen::memory::engine
