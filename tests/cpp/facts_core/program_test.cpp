// The ProgramHandle caches: each filled at most once, also under concurrent first use.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "facts/extension/helpers/gateway/program.hpp"
#include "support/panic.hpp"
#include "support/work_pool.hpp"

namespace vorlen::facts::extension::gateway {
namespace {

// Parses the source into a ProgramHandle and moves the handle out; a failed parse is recorded as a
// non-fatal expectation, so later checks in the calling test still run.
std::unique_ptr<ProgramHandle> parse(std::string_view source) {
  auto parsed = ProgramHandle::parse(source, 3, 12);
  EXPECT_TRUE(parsed);
  return std::move(parsed).value();
}

TEST(ProgramHandle, ConcurrentFirstUseFillsTheCacheOnce) {
  auto handle = parse("def f(items):\n    items.append(1)\n");
  const auto before = testing::extractor_runs(FactFamily::Functions);
  std::vector<std::thread> threads;
  // Spin barrier: each of the 16 threads increments ready, then waits until all 16 have, so their
  // first calls to function_metrics land as close together as possible.
  std::atomic<int> ready{0};
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&] {
      ready.fetch_add(1);
      while (ready.load() < 16) {
      }
      EXPECT_EQ(handle->function_metrics().rows.size(), 1u);
    });
  }
  for (auto& thread : threads) thread.join();
  // Counts are taken as a difference from before, so earlier tests' runs do not count; one run
  // across 16 concurrent first uses means the cache was filled exactly once.
  EXPECT_EQ(testing::extractor_runs(FactFamily::Functions) - before, 1u);
  // An explicit extract_rows for an already cached family must reuse the cache, so the count stays
  // at one.
  handle->extract_rows(FactFamily::Functions);
  EXPECT_EQ(testing::extractor_runs(FactFamily::Functions) - before, 1u);
}

TEST(ProgramHandle, FailedExtractionLeavesTheCacheEmpty) {
  auto handle = parse("def f(x):\n    x.add(1)\n");
  const auto before = testing::extractor_runs(FactFamily::ParameterMutations);
  testing::fail_next_extraction();
  // The injected failure makes the first call throw Panic; the second call then succeeds, which
  // shows the failure cached nothing, and the extractor therefore ran twice.
  EXPECT_THROW(handle->parameter_mutations(), support::Panic);
  EXPECT_EQ(handle->parameter_mutations().size(), 1u);
  EXPECT_EQ(testing::extractor_runs(FactFamily::ParameterMutations) - before, 2u);
}

TEST(ProgramHandle, WorkerFailureReachesTheCaller) {
  auto handle = parse("def f(x):\n    x.add(1)\n");
  testing::fail_next_extraction();
  // The Panic raised inside a parallel_for worker must reach the thread that called parallel_for,
  // and the occurrences cache must still be fillable afterwards.
  EXPECT_THROW(support::parallel_for(4, [&](std::size_t) { handle->parameter_mutation_occurrences(); }), support::Panic);
  EXPECT_EQ(handle->parameter_mutation_occurrences().size(), 1u);
}

TEST(ProgramHandle, HarnessFamiliesFillTheirOwnCacheOnce) {
  auto handle = parse("def test_x(a):\n    if a:\n        pass\n");
  const auto flow = testing::extractor_runs(FactFamily::ControlFlow);
  const auto tests = testing::extractor_runs(FactFamily::TestFunctions);
  // Explicit extraction comes first, then the accessors read the same caches; the repeated
  // TestFunctions request must not run its extractor again.
  handle->extract_rows(FactFamily::ControlFlow);
  handle->extract_rows(FactFamily::TestFunctions);
  EXPECT_EQ(handle->control_flow().function_conditionals.size(), 1u);
  EXPECT_EQ(handle->test_functions().size(), 1u);
  handle->extract_rows(FactFamily::TestFunctions);
  EXPECT_EQ(testing::extractor_runs(FactFamily::ControlFlow) - flow, 1u);
  EXPECT_EQ(testing::extractor_runs(FactFamily::TestFunctions) - tests, 1u);
}

TEST(ProgramHandle, ParseFailureIsTheStrictParsersFailure) {
  auto parsed = ProgramHandle::parse("x = (", 3, 12);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().line, 1u);
}

}  // namespace
}  // namespace vorlen::facts::extension::gateway
