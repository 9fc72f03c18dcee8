// Work pool, once-only cells, SHA-256 and stopping work early.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/interruption.hpp"
#include "support/once_cell.hpp"
#include "support/sha256.hpp"
#include "support/work_pool.hpp"

namespace vorlen::support {
namespace {

TEST(WorkPool, RunsEveryIndexOnce) {
  std::vector<std::atomic<int>> hits(10'000);
  parallel_for(hits.size(), [&](std::size_t i) { hits[i].fetch_add(1); });
  for (const auto& hit : hits) EXPECT_EQ(hit.load(), 1);
  // A count of zero must not run the body at all; if it ran even once, FAIL() would record a
  // failure.
  parallel_for(0, [](std::size_t) { FAIL(); });
}

TEST(WorkPool, EveryTaskFinishesBeforeTheFirstErrorIsRethrown) {
  std::atomic<int> done{0};
  EXPECT_THROW(parallel_for(1000,
                            [&](std::size_t i) {
                              // Indices 7, 107, …, 907 throw, which is ten of the thousand tasks.
                              // The expected count of 990 shows that every other task still runs
                              // after the first throw, and that only one exception reaches the
                              // caller.
                              if (i % 100 == 7) throw std::runtime_error("task failed");
                              done.fetch_add(1);
                            }),
               std::runtime_error);
  EXPECT_EQ(done.load(), 990);
}

TEST(WorkPool, NestedLoopsComplete) {
  std::atomic<long> sum{0};
  // A pool task calls parallel_for again. Each inner loop adds 0..15, which is 120, so sixteen
  // outer iterations give 1920. The test passing at all shows that nested calls finish.
  parallel_for(16, [&](std::size_t) { parallel_for(16, [&](std::size_t j) { sum.fetch_add(long(j)); }); });
  EXPECT_EQ(sum.load(), 16 * 120);
}

TEST(WorkPool, RunsSequentiallyInAForkedChild) {
  parallel_for(4, [](std::size_t) {});  // the pool exists in the parent
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto self = std::this_thread::get_id();
    bool same_thread = true;
    // After fork, the child has only the thread that called fork. The check is that every index
    // runs on that one thread.
    parallel_for(64, [&](std::size_t) { same_thread = same_thread && std::this_thread::get_id() == self; });
    // _exit skips the child's test-framework teardown and exit handlers. The exit status is the
    // only result the parent reads.
    _exit(same_thread ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OnceCell, ConcurrentFirstUseComputesOnce) {
  OnceCell<int> cell;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  std::atomic<int> sum{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      sum.fetch_add(cell.get([&] {
        runs.fetch_add(1);
        // The sleep keeps the first computation running while the other threads arrive. That way
        // they really do race on first use.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return 5;
      }));
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(runs.load(), 1);
  // Eight threads each add the same cached 5, giving 40.
  EXPECT_EQ(sum.load(), 40);
}

TEST(OnceCell, StaysEmptyAfterAFailedComputation) {
  OnceCell<int> cell;
  EXPECT_THROW(cell.get([]() -> int { throw std::runtime_error("extractor failed"); }), std::runtime_error);
  EXPECT_FALSE(cell.filled());
  // Because the earlier throw left the cell empty, this call computes and stores 3. The next
  // callable is ignored.
  EXPECT_EQ(cell.get([] { return 3; }), 3);
  EXPECT_EQ(cell.get([] { return 4; }), 3);
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Sha256 hasher;
  hasher.update("a");
  hasher.update("bc");
  EXPECT_EQ(hasher.finish_hex(), sha256_hex("abc"));
  hasher.update("");  // reusable after finish
  // The digest of empty input here shows that finish_hex reset the state instead of carrying "abc"
  // forward.
  EXPECT_EQ(hasher.finish_hex(), sha256_hex(""));
}

// A poll that says stop from its `stop_at`-th call on.
struct CountingPoll {
  int calls = 0;
  int stop_at = 0;
  // The poll is static and takes void* so it fits the Scope's callback form. The object travels as
  // the separate context pointer.
  static bool poll(void* self) {
    auto& p = *static_cast<CountingPoll*>(self);
    // With stop_at = 2, the first call makes calls 1 and returns false. The second call makes
    // calls 2 and returns true.
    return ++p.calls >= p.stop_at;
  }
};

TEST(Interruption, NoScopeNeverStops) {
  EXPECT_EQ(interruption::current(), nullptr);
  EXPECT_FALSE(interruption::stop_requested());
  EXPECT_FALSE(interruption::stop_requested(nullptr));
}

TEST(Interruption, PollsAtMostOncePerIntervalAndAStopSticks) {
  CountingPoll counting{.stop_at = 2};
  {
    // The interval is one hour. The first stop_requested polls and gets false from the count of 1.
    // The second falls inside the interval, so the count stays 1.
    interruption::Scope scope(&CountingPoll::poll, &counting, std::chrono::hours(1));
    EXPECT_EQ(interruption::current(), &scope);
    EXPECT_FALSE(interruption::stop_requested());
    // Within the interval nothing is asked.
    EXPECT_FALSE(interruption::stop_requested());
    EXPECT_EQ(counting.calls, 1);
  }
  EXPECT_EQ(interruption::current(), nullptr);

  counting = CountingPoll{.stop_at = 3};
  // With a zero interval, every stop_requested polls. The polls return false at 1 and 2 and true
  // at 3.
  interruption::Scope scope(&CountingPoll::poll, &counting, std::chrono::steady_clock::duration::zero());
  EXPECT_FALSE(interruption::stop_requested());
  EXPECT_FALSE(interruption::stop_requested());
  // stopped() only reads the state and does not poll. That is why the third poll happens at the
  // next line.
  EXPECT_FALSE(scope.stopped());
  EXPECT_TRUE(interruption::stop_requested());
  EXPECT_TRUE(scope.stopped());
  // Once stopped, the scope answers true without polling again, so calls stays at 3.
  EXPECT_TRUE(interruption::stop_requested());
  EXPECT_EQ(counting.calls, 3);
}

TEST(Interruption, OtherThreadsSeeAStopButNeverPoll) {
  CountingPoll counting{.stop_at = 1};
  interruption::Scope scope(&CountingPoll::poll, &counting, std::chrono::steady_clock::duration::zero());
  interruption::Scope* const shared = interruption::current();
  bool before = true;
  bool own = true;
  std::thread([&] {
    // The new thread has no scope of its own. Passing the shared scope reads its state without
    // polling, and the thread's own current() is null.
    before = interruption::stop_requested(shared);
    own = interruption::stop_requested();
  }).join();
  EXPECT_FALSE(before);
  EXPECT_FALSE(own);
  EXPECT_EQ(counting.calls, 0);
  // Only this thread polls. stop_at = 1 stops at once, and the other thread then sees the stop.
  EXPECT_TRUE(interruption::stop_requested());
  bool after = false;
  std::thread([&] { after = interruption::stop_requested(shared); }).join();
  EXPECT_TRUE(after);
}

TEST(Interruption, AnInnerScopeReplacesTheOuterForItsLifetime) {
  CountingPoll outer_poll{.stop_at = 1};
  CountingPoll inner_poll{.stop_at = 1000};
  interruption::Scope outer(&CountingPoll::poll, &outer_poll, std::chrono::steady_clock::duration::zero());
  {
    interruption::Scope inner(&CountingPoll::poll, &inner_poll, std::chrono::steady_clock::duration::zero());
    // Only the inner poll runs, with one call far below 1000. The outer poll is untouched.
    EXPECT_FALSE(interruption::stop_requested());
  }
  EXPECT_EQ(interruption::current(), &outer);
  // With the inner scope gone, the outer one is current again. Its first poll stops.
  EXPECT_TRUE(interruption::stop_requested());
  EXPECT_EQ(inner_poll.calls, 1);
  EXPECT_EQ(outer_poll.calls, 1);
}

}  // namespace
}  // namespace vorlen::support
