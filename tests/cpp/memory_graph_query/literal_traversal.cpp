// The graph walk exactly as described step by step: one pass over every link per expanded node.
#include "literal_traversal.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorlen::memory::engine::testing {

using graphs::DocumentRow;
using graphs::LinkRow;

// Reference walk that scans the whole link list for every expanded node, so the indexed walk can
// be compared with it. Edges and nodes are taken in discovery order under the max_edges and
// max_nodes budgets, then checked for cycles and re-sorted, so walk order only decides what the
// budgets cut.
MemoryGraphResult literal_traversal(std::span<const DocumentRow> documents, std::span<const LinkRow> links,
                                    const graphs::Roots& roots, const MemoryGraphRequest& request) {
  std::map<std::string, DocumentRow> by_identity;
  // emplace leaves the first row in place when two rows share an identity.
  for (const DocumentRow& row : documents) by_identity.emplace(row.identity, row);
  std::set<std::string> visited;
  std::vector<MemoryGraphNode> nodes;
  std::vector<MemoryGraphEdge> edges;
  std::set<std::pair<std::string, std::int64_t>> edge_keys;
  std::deque<std::pair<std::string, std::uint64_t>> queue;
  // Roots already cut down before the walk count as node truncation in the result.
  bool nodes_truncated = roots.truncated;
  bool edges_truncated = false;
  for (const std::string& identity : roots.identities) {
    visited.insert(identity);
    // at() throws for a root missing from the documents, and roots skip the max_nodes check, so
    // callers must pass roots that exist and fit the budget.
    nodes.push_back(graphs::graph_node(by_identity.at(identity), 0, true));
    queue.emplace_back(identity, 0);
  }
  const auto direction = request.direction;
  while (!queue.empty()) {
    const auto [identity, depth] = queue.front();
    queue.pop_front();
    // Nodes at the requested depth stay in the result but are not expanded: with depth 1, roots
    // are expanded, and their neighbours, recorded at depth 1, are not.
    if (depth >= request.depth) continue;
    if (!request.include_archived) {
      const auto found = by_identity.find(identity);
      // Only roots can arrive here archived, since neighbours are queued only when active or when
      // include_archived is set; such a root is listed but its links are not walked.
      if (found == by_identity.end() || found->second.archive_state != "active") continue;
    }
    std::vector<const LinkRow*> candidates;
    for (const LinkRow& link : links) {
      const bool out = link.document_identity == identity;
      const bool in = link.resolution_status == "resolved" && link.resolved_document_identity == identity;
      if ((direction == MemoryGraphDirection::Outbound && out) || (direction == MemoryGraphDirection::Inbound && in) ||
          (direction == MemoryGraphDirection::Both && (out || in))) {
        candidates.push_back(&link);
      }
    }
    // Sorting by (source identity, ordinal) fixes which links win when a budget runs out.
    std::stable_sort(candidates.begin(), candidates.end(), [](const LinkRow* a, const LinkRow* b) {
      return std::tie(a->document_identity, a->ordinal) < std::tie(b->document_identity, b->ordinal);
    });
    for (const LinkRow* link : candidates) {
      // Source identity plus ordinal names a link, so a link seen from both of its ends, or from
      // two expanded nodes, yields one edge.
      const std::pair<std::string, std::int64_t> key{std::string(link->document_identity), link->ordinal};
      if (edge_keys.contains(key)) continue;
      // Later links are still scanned so that any new one marks edges_truncated; a dropped link
      // also adds no neighbour.
      if (edges.size() >= request.max_edges) {
        edges_truncated = true;
        continue;
      }
      edge_keys.insert(key);
      MemoryGraphEdge edge;
      edge.document_identity = link->document_identity;
      edge.ordinal = static_cast<std::uint64_t>(link->ordinal);
      edge.relationship = link->relationship;
      edge.target = link->target;
      edge.resolution_status = link->resolution_status;
      if (link->resolved_document_identity) edge.resolved_document_identity = std::string(*link->resolved_document_identity);
      edges.push_back(std::move(edge));
      // Edges with any other status are kept but never lead to a node, even when they carry a
      // resolved identity.
      if (link->resolution_status != "resolved") continue;
      std::optional<std::string> neighbour;
      if (link->document_identity == identity && direction != MemoryGraphDirection::Inbound) {
        if (link->resolved_document_identity) neighbour = std::string(*link->resolved_document_identity);
      } else if (link->resolved_document_identity == identity && direction != MemoryGraphDirection::Outbound) {
        neighbour = std::string(link->document_identity);
      }
      // Checking visited before the budget keeps already-listed neighbours from marking
      // nodes_truncated.
      if (!neighbour || visited.contains(*neighbour)) continue;
      if (nodes.size() >= request.max_nodes) {
        nodes_truncated = true;
        continue;
      }
      const auto found = by_identity.find(*neighbour);
      // A resolved identity with no document row keeps its edge but adds no node and is not marked
      // visited.
      if (found == by_identity.end()) continue;
      visited.insert(*neighbour);
      nodes.push_back(graphs::graph_node(found->second, depth + 1, false));
      if (request.include_archived || found->second.archive_state == "active") queue.emplace_back(*neighbour, depth + 1);
    }
  }

  std::map<std::string, std::vector<std::string>> adjacency;
  for (const MemoryGraphEdge& edge : edges) {
    if (edge.resolution_status == "resolved" && edge.resolved_document_identity) {
      adjacency[edge.document_identity].push_back(*edge.resolved_document_identity);
    }
  }
  // Depth-first search from the edge's resolved identity over the kept edges; reaching the edge's
  // own source marks a loop. For A to B with B to A kept, the search starts at B, pushes A and
  // stops; a self-link stops at once.
  for (MemoryGraphEdge& edge : edges) {
    if (!edge.resolved_document_identity) continue;
    std::set<std::string> seen;
    std::vector<std::string> stack{*edge.resolved_document_identity};
    while (!stack.empty()) {
      const std::string at = stack.back();
      stack.pop_back();
      if (at == edge.document_identity) {
        edge.closes_cycle = true;
        break;
      }
      if (!seen.insert(at).second) continue;
      for (const std::string& next : adjacency[at]) stack.push_back(next);
    }
  }

  std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.identity < b.identity; });
  std::stable_sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) {
    return std::tie(a.document_identity, a.ordinal) < std::tie(b.document_identity, b.ordinal);
  });
  return MemoryGraphResult{std::string(roots.match_mode), roots.identities, nodes, edges, nodes_truncated,
                           edges_truncated};
}

}  // namespace vorlen::memory::engine::testing
