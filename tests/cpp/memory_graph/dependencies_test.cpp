// Task dependencies: edge states, self-dependencies, cycles and the cycle finder.
#include <gtest/gtest.h>

#include <algorithm>

#include "corpus_builder.hpp"
#include "memory/graph/helpers/cycles.hpp"
#include "memory/graph/main/resolve_memory_graph.hpp"

namespace vorlen::memory::graph {
namespace {

using namespace testing;
using Ids = std::vector<DocumentIdentity>;

// A stable sort by repository-relative path lets tests set path order against identity order.
MemoryCorpus corpus_of(std::vector<CorpusDocument> documents) {
  std::stable_sort(documents.begin(), documents.end(), [](const auto& a, const auto& b) {
    return a.discovered.repository_relative_path < b.discovered.repository_relative_path;
  });
  MemoryCorpus c;
  c.documents = std::move(documents);
  return c;
}

// The day digit is i itself, so stamp and id are meant for i from 1 to 9.
std::string stamp(int i) { return "2025-01-0" + std::to_string(i) + "T00-00-00-000Z"; }
std::string id(int i) { return "task:" + stamp(i); }

TEST(Dependencies, StatesFollowTheTargetAndOnlyTasksCount) {
  // Each target lifecycle fixes the edge state: completed is satisfied, not-started and
  // in-progress block, and cancelled and superseded are unresolved.
  CorpusDocument source = task(stamp(1), "source", Lifecycle::InProgress);
  const std::vector<std::pair<std::string, Lifecycle>> targets = {
      {"completed", Lifecycle::Completed},   {"not-started", Lifecycle::NotStarted},
      {"in-progress", Lifecycle::InProgress}, {"cancelled", Lifecycle::Cancelled},
      {"superseded", Lifecycle::Superseded}};
  std::vector<CorpusDocument> documents;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // Target i gets stamp i+2, so ids 2 to 6 are, in order, completed, not-started, in-progress,
    // cancelled and superseded.
    documents.push_back(task(stamp(static_cast<int>(i) + 2), "t-" + targets[i].first, targets[i].second));
    add_dependency(source, "t-" + targets[i].first);
  }
  documents.push_back(note(stamp(8), "a-note"));
  add_dependency(source, "a-note");
  add_dependency(source, "nowhere");
  add_dependency(source, "t-completed", std::string("No Such Heading"));
  // Link 9 is a plain wikilink, so it makes no dependency edge.
  add_link(source, LinkSyntaxKind::Wikilink, "t-completed");  // not a depends-on link
  CorpusDocument n = note(stamp(9), "holder");
  add_dependency(n, "t-completed");  // a note's dependencies are no edges
  documents.push_back(source);
  documents.push_back(n);
  const MemoryGraph g = resolve_memory_graph(corpus_of(documents));

  using S = DependencyState;
  // The second field is the link ordinal within the source. The edges to the note, to the missing
  // target and to the missing heading all come out unresolved; only the missing target loses its
  // identity.
  const std::vector<DependencyEdge> expected = {
      {id(1), 1, id(2), S::Satisfied},      {id(1), 2, id(3), S::Blocking},
      {id(1), 3, id(4), S::Blocking},       {id(1), 4, id(5), S::Unresolved},
      {id(1), 5, id(6), S::Unresolved},     {id(1), 6, "note:" + stamp(8), S::Unresolved},
      {id(1), 7, std::nullopt, S::Unresolved},  // unresolved target
      {id(1), 8, id(2), S::Unresolved},     // document found, heading not
  };
  EXPECT_EQ(g.dependencies, expected);
}

TEST(Dependencies, AmbiguousTargetGivesAnEdgeWithoutTarget) {
  CorpusDocument source = task(stamp(1), "source", Lifecycle::InProgress);
  add_dependency(source, "twin");
  // "twin" matches both a task and a note by slug, so the target is ambiguous and the edge keeps
  // no identity.
  const MemoryGraph g = resolve_memory_graph(
      corpus_of({source, task(stamp(2), "twin", Lifecycle::NotStarted), note(stamp(3), "twin")}));
  ASSERT_EQ(g.dependencies.size(), 1u);
  EXPECT_FALSE(g.dependencies[0].target_identity.has_value());
  EXPECT_EQ(g.dependencies[0].state, DependencyState::Unresolved);
}

TEST(Dependencies, SelfDependencyPerLinkAndNoCycle) {
  CorpusDocument self = task(stamp(1), "self", Lifecycle::Completed);
  // A task that depends on itself, once by slug and once by identity, gets one edge and one
  // SelfDependency diagnostic for each link, but no cycle diagnostic.
  add_dependency(self, "self");
  add_dependency(self, std::string("task:") + stamp(1));
  const MemoryGraph g = resolve_memory_graph(corpus_of({self}));
  ASSERT_EQ(g.dependencies.size(), 2u);
  // The state comes from the task's own lifecycle: Completed gives Satisfied.
  EXPECT_EQ(g.dependencies[0].state, DependencyState::Satisfied);  // its own lifecycle
  ASSERT_EQ(g.diagnostics.size(), 2u);
  // The fields in order are the document, link ordinal 1, the kind, the link's target text, an
  // empty optional, the task itself as the only candidate, an empty list and the message.
  const GraphDiagnostic expected{id(1), 1, GraphDiagnosticKind::SelfDependency, "self", std::nullopt, {id(1)}, {},
                                 "task depends on itself"};
  EXPECT_EQ(g.diagnostics[0], expected);
  EXPECT_EQ(g.diagnostics[1].link_ordinal, 2u);
  EXPECT_EQ(g.diagnostics[1].target, id(1));
}

TEST(Dependencies, MutualDependencyIsOneCycleOnTheSmallerIdentity) {
  // Placed so that path order differs from identity order.
  CorpusDocument a = task(stamp(1), "a", Lifecycle::NotStarted);
  CorpusDocument b = task(stamp(2), "b", Lifecycle::Completed);
  add_dependency(b, "a");
  add_dependency(a, "b");
  // The duplicate link makes its own edge with ordinal 2, yet the cycle is still reported only
  // once.
  add_dependency(a, "b");  // a second link: a second edge, one graph edge
  const MemoryGraph g = resolve_memory_graph(corpus_of({a, b}));
  // b is completed, a not started: b's path (.ai/tasks/completed) sorts first,
  // the edges still come in identity order.
  ASSERT_EQ(g.dependencies.size(), 3u);
  EXPECT_EQ(g.dependencies[0], (DependencyEdge{id(1), 1, id(2), DependencyState::Satisfied}));
  EXPECT_EQ(g.dependencies[1], (DependencyEdge{id(1), 2, id(2), DependencyState::Satisfied}));
  EXPECT_EQ(g.dependencies[2], (DependencyEdge{id(2), 1, id(1), DependencyState::Blocking}));
  ASSERT_EQ(g.diagnostics.size(), 1u);
  // The cycle is reported once, on the smaller identity, with no link ordinal or target, and it
  // lists both members in identity order as candidates.
  const GraphDiagnostic expected{id(1),        std::nullopt, GraphDiagnosticKind::DependencyCycle, std::nullopt,
                                 std::nullopt, {id(1), id(2)}, {}, "resolved task dependencies form a directed cycle"};
  EXPECT_EQ(g.diagnostics[0], expected);
}

TEST(Dependencies, HeadingFailureKeepsTheTargetButAddsNoGraphEdge) {
  CorpusDocument a = task(stamp(1), "a", Lifecycle::InProgress);
  CorpusDocument b = task(stamp(2), "b", Lifecycle::InProgress);
  // a's link to b names a missing heading, so that edge is left out of cycle detection; b
  // depending on a alone is no cycle.
  add_dependency(a, "b", std::string("Missing"));
  add_dependency(b, "a");
  const MemoryGraph g = resolve_memory_graph(corpus_of({a, b}));
  for (const GraphDiagnostic& d : g.diagnostics) EXPECT_NE(d.kind, GraphDiagnosticKind::DependencyCycle);
}

TEST(Dependencies, SeparateAndSharedCycles) {
  std::vector<CorpusDocument> tasks;
  for (int i = 1; i <= 7; ++i) tasks.push_back(task(stamp(i), "t" + std::to_string(i), Lifecycle::InProgress));
  const auto depend = [&](int from, int to) { add_dependency(tasks[from - 1], "t" + std::to_string(to)); };
  // Cycles that share a node merge into one group: 3-4 and 4-5 share 4, giving {3,4,5} reported on
  // 3. Groups are reported in order of their smallest identity.
  depend(1, 2);  // cycle 1-2
  depend(2, 1);
  depend(3, 4);  // cycles 3-4 and 4-5 share 4
  depend(4, 3);
  depend(4, 5);
  depend(5, 4);
  depend(6, 7);  // a chain is no cycle
  const MemoryGraph g = resolve_memory_graph(corpus_of(tasks));
  ASSERT_EQ(g.diagnostics.size(), 2u);
  EXPECT_EQ(g.diagnostics[0].candidates, (Ids{id(1), id(2)}));
  EXPECT_EQ(g.diagnostics[1].document_identity, id(3));
  EXPECT_EQ(g.diagnostics[1].candidates, (Ids{id(3), id(4), id(5)}));
}

TEST(Cycles, ComponentsAndReachability) {
  // a→b→c→a is one group. d loops only on itself and g has no edges. Only groups of two or more
  // count, as the single self-loop case below also shows.
  const DependencyGraph graph = {
      {"a", {"b"}}, {"b", {"c"}}, {"c", {"a", "d"}}, {"d", {"d"}}, {"e", {"f"}}, {"f", {"e"}}, {"g", {}},
  };
  EXPECT_EQ(cycles::components(graph), (std::vector<Ids>{{"a", "b", "c"}, {"e", "f"}}));
  // d's only edge points back to d, so it cannot reach a. A node reaches itself even with no edges
  // or when it is missing from the graph, but an unknown node reaches nothing else.
  EXPECT_TRUE(cycles::reachable(graph, "a", "d"));
  EXPECT_FALSE(cycles::reachable(graph, "d", "a"));
  EXPECT_TRUE(cycles::reachable(graph, "g", "g"));
  EXPECT_TRUE(cycles::reachable(graph, "unknown", "unknown"));
  EXPECT_FALSE(cycles::reachable(graph, "unknown", "a"));
  EXPECT_TRUE(cycles::components({}).empty());
  EXPECT_TRUE(cycles::components({{"x", {"x"}}}).empty());
}

TEST(Cycles, LongChainsAndRingsNeedNoRecursion) {
  // 200,000 nodes in one ring: a recursive search would overflow the stack.
  DependencyGraph ring;
  const int n = 200000;
  // Names are zero-padded to seven digits (42 becomes "0000042"), so string order matches numeric
  // order and the is_sorted check can test the group's order.
  const auto name = [](int i) {
    std::string s = std::to_string(i);
    return std::string(7 - s.size(), '0') + s;
  };
  // Node i points to (i+1) mod n, so the last node closes the ring back to node 0.
  for (int i = 0; i < n; ++i) ring[name(i)].insert(name((i + 1) % n));
  const auto groups = cycles::components(ring);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].size(), static_cast<std::size_t>(n));
  EXPECT_TRUE(std::is_sorted(groups[0].begin(), groups[0].end()));
  // Reaching node 4 from node 5 means going almost all the way round the ring: n−1 = 199,999
  // steps.
  EXPECT_TRUE(cycles::reachable(ring, name(5), name(4)));
}

}  // namespace
}  // namespace vorlen::memory::graph
