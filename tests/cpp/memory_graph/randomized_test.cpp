// The indexed graph stage against the literal transcription on generated corpora and graphs.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "literal_graph.hpp"
#include "memory/graph/helpers/cycles.hpp"
#include "memory/graph/main/resolve_memory_graph.hpp"
#include "random_corpus.hpp"

namespace vorlen::memory::graph {
namespace {

TEST(RandomizedGraph, IndexedResolutionAgreesWithTheLiteralOne) {
  // The generated corpora must reach every outcome, or the comparison proves little.
  std::set<ResolutionStatus> statuses;
  std::set<GraphDiagnosticKind> kinds;
  std::set<DependencyState> states;
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    testing::RandomCorpusShape shape;
    shape.documents = 2 + seed % 40;
    shape.identity_pool = seed % 3 == 0 ? shape.documents / 2 + 1 : 0;
    shape.dependency_share = seed % 2 == 0 ? 0.8 : 0.3;
    // Enough headings in some documents for the heading tables, few in others for the direct search.
    shape.headings_per_document = seed % 4 == 0 ? 40 : 6;
    const corpus::MemoryCorpus corpus = testing::random_corpus(seed, shape);
    const MemoryGraph fast = resolve_memory_graph(corpus);
    const MemoryGraph slow = literal::resolve_memory_graph(corpus);
    ASSERT_EQ(fast.links, slow.links) << "seed " << seed;
    ASSERT_EQ(fast.dependencies, slow.dependencies) << "seed " << seed;
    ASSERT_EQ(fast.diagnostics, slow.diagnostics) << "seed " << seed;
    for (const auto& l : fast.links) statuses.insert(l.resolution_status);
    for (const auto& d : fast.diagnostics) kinds.insert(d.kind);
    for (const auto& e : fast.dependencies) states.insert(e.state);
  }
  EXPECT_EQ(statuses.size(), 4u);
  EXPECT_EQ(kinds.size(), 6u);
  EXPECT_EQ(states.size(), 3u);
}

TEST(RandomizedGraph, LargeCorporaResolvedAcrossThePoolAgreeWithTheLiteralOne) {
  // Enough documents for many parallel tasks, so that the joined output and
  // the heading tables shared between tasks are compared as well.
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    testing::RandomCorpusShape shape;
    shape.documents = 150 + 60 * seed;
    shape.identity_pool = seed % 2 == 0 ? shape.documents / 3 : 0;
    shape.headings_per_document = seed % 3 == 0 ? 6 : 30;
    const corpus::MemoryCorpus corpus = testing::random_corpus(1000 + seed, shape);
    const MemoryGraph fast = resolve_memory_graph(corpus);
    const MemoryGraph slow = literal::resolve_memory_graph(corpus);
    ASSERT_EQ(fast.links, slow.links) << "seed " << seed;
    ASSERT_EQ(fast.dependencies, slow.dependencies) << "seed " << seed;
    ASSERT_EQ(fast.diagnostics, slow.diagnostics) << "seed " << seed;
  }
}

TEST(RandomizedGraph, StronglyConnectedComponentsAgreeWithPairwiseReachability) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 300; ++round) {
    const std::size_t nodes = 1 + rng() % 25;
    const std::size_t edges = rng() % (nodes * 3);
    DependencyGraph graph;
    const auto name = [](std::size_t i) { return "task:" + std::to_string(1000 + i); };
    for (std::size_t i = 0; i < nodes; ++i) graph[name(i)];
    for (std::size_t e = 0; e < edges; ++e) graph[name(rng() % nodes)].insert(name(rng() % nodes));
    ASSERT_EQ(cycles::components(graph), literal::components(graph)) << "round " << round;
  }
}

}  // namespace
}  // namespace vorlen::memory::graph
