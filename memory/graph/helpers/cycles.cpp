// Strongly connected components by Tarjan's algorithm with an explicit stack, and a depth-first reachability test.
#include "memory/graph/helpers/cycles.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <unordered_map>

namespace vorlen::memory::graph::cycles {

// Identities are first given dense numbers, then Tarjan's algorithm runs over those numbers.
// Recursion is replaced by an explicit frame stack, so a long dependency chain uses heap memory,
// not call-stack depth.
std::vector<std::vector<DocumentIdentity>> components(const DependencyGraph& graph) {
  // Nodes are numbered in key order, so ascending numbers are ascending identities.
  std::vector<const DocumentIdentity*> names;
  names.reserve(graph.size());
  // The keys are string_views into the graph's own keys, which stay unchanged for the whole call.
  std::unordered_map<std::string_view, std::uint32_t> number;
  number.reserve(graph.size());
  for (const auto& [key, successors] : graph) {
    number.emplace(key, static_cast<std::uint32_t>(names.size()));
    names.push_back(&key);
  }
  // The keys are walked in the same order as in the numbering loop, so `node` equals the number
  // given to `key`.
  std::vector<std::vector<std::uint32_t>> successors(graph.size());
  {
    std::size_t node = 0;
    for (const auto& [key, targets] : graph) {
      for (const DocumentIdentity& target : targets) {
        // A target that is not a key has no edges and cannot be in a cycle.
        const auto found = number.find(target);
        if (found != number.end()) successors[node].push_back(found->second);
      }
      ++node;
    }
  }

  constexpr std::uint32_t kUnvisited = std::numeric_limits<std::uint32_t>::max();
  const std::size_t n = names.size();
  std::vector<std::uint32_t> index(n, kUnvisited);
  std::vector<std::uint32_t> low(n, 0);
  std::vector<bool> on_stack(n, false);
  std::vector<std::uint32_t> component_stack;
  struct Frame {
    std::uint32_t node;
    std::size_t next_successor;
  };
  std::vector<Frame> call_stack;
  std::uint32_t counter = 0;
  std::vector<std::vector<std::uint32_t>> groups;

  for (std::uint32_t root = 0; root < n; ++root) {
    if (index[root] != kUnvisited) continue;
    index[root] = low[root] = counter++;
    component_stack.push_back(root);
    on_stack[root] = true;
    call_stack.push_back({root, 0});
    while (!call_stack.empty()) {
      Frame& frame = call_stack.back();
      const std::uint32_t v = frame.node;
      // Each pass handles one successor of the top frame, and the index advances before any push.
      // A push can reallocate `call_stack`, so `frame` must not be used after it.
      if (frame.next_successor < successors[v].size()) {
        const std::uint32_t w = successors[v][frame.next_successor++];
        if (index[w] == kUnvisited) {
          index[w] = low[w] = counter++;
          component_stack.push_back(w);
          on_stack[w] = true;
          call_stack.push_back({w, 0});  // invalidates `frame`
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      // `v` is the root of its component: everything above it on `component_stack`, and `v`
      // itself, forms the group.
      if (low[v] == index[v]) {
        std::vector<std::uint32_t> group;
        std::uint32_t w = 0;
        do {
          w = component_stack.back();
          component_stack.pop_back();
          on_stack[w] = false;
          group.push_back(w);
        } while (w != v);
        // Single-node groups are dropped, including a node with an edge to itself.
        if (group.size() >= 2) {
          std::sort(group.begin(), group.end());
          groups.push_back(std::move(group));
        }
      }
      // This is the step that would follow the return in recursive Tarjan: the parent inherits the
      // lower link of the finished child.
      call_stack.pop_back();
      if (!call_stack.empty()) {
        const std::uint32_t parent = call_stack.back().node;
        low[parent] = std::min(low[parent], low[v]);
      }
    }
  }

  // Each group is already ascending and groups are disjoint, so the front elements differ and give
  // a total order by smallest identity.
  std::sort(groups.begin(), groups.end(),
            [](const auto& a, const auto& b) { return a.front() < b.front(); });
  std::vector<std::vector<DocumentIdentity>> out;
  out.reserve(groups.size());
  for (const auto& group : groups) {
    std::vector<DocumentIdentity> members;
    members.reserve(group.size());
    for (const std::uint32_t node : group) members.push_back(*names[node]);
    out.push_back(std::move(members));
  }
  return out;
}

// This is a depth-first search. The goal test comes before the visited test, so start == goal is
// true even when `start` is not a key.
bool reachable(const DependencyGraph& graph, const DocumentIdentity& start, const DocumentIdentity& goal) {
  std::vector<const DocumentIdentity*> stack{&start};
  std::set<std::string_view> visited;
  while (!stack.empty()) {
    const DocumentIdentity& top = *stack.back();
    stack.pop_back();
    if (top == goal) return true;
    if (!visited.insert(top).second) continue;
    const auto found = graph.find(top);
    // A node that is not a key has no outgoing edges.
    if (found == graph.end()) continue;
    // Pushed in descending order so that they are taken in ascending order.
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) stack.push_back(&*it);
  }
  return false;
}

}  // namespace vorlen::memory::graph::cycles
