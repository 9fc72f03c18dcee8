// Graph queries: roots by selector, a breadth-first walk over the stored links, cycle marks.
#include "memory/engine/helpers/querying/graphs.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "memory/engine/helpers/querying/read_only_index.hpp"
#include "support/unicode.hpp"

namespace vorlen::memory::engine::graphs {
namespace {

namespace e = memory_index_error;
namespace unicode = support::unicode;

// These stored texts are compared bytewise. A document counts as active only when its
// archive_state is exactly "active", and only links whose status is exactly "resolved" lead on to
// a neighbour.
constexpr std::string_view kActive = "active";
constexpr std::string_view kArchived = "archived";
constexpr std::string_view kResolved = "resolved";

MemoryIndexError graph_query(std::string message) { return e::GraphQuery{std::move(message)}; }

// Any archive state other than "active", including an unknown one, counts as not active, so such a
// document is neither a candidate root nor expanded unless include_archived is set.
bool is_active(const DocumentRow& row) { return row.archive_state == kActive; }

// The five fields a selector is matched against, in the order they are tested.
template <typename Visit>
bool any_field(const DocumentRow& row, Visit visit) {
  // The || chain stops at the first field that matches, and an absent title is skipped rather than
  // compared.
  return visit(row.identity) || visit(row.repository_relative_path) || visit(row.basename) || visit(row.slug) ||
         (row.title && visit(*row.title));
}

// The comparison is bytewise and case-sensitive, and the selector is not trimmed, so " a" does not
// equal "a".
bool matches_exactly(const DocumentRow& row, std::string_view selector) {
  return any_field(row, [&](const std::string& field) { return field == selector; });
}

// The full lower-case mapping of the whole text; ASCII text maps byte by byte.
std::string lowered(std::string_view text) {
  // Only A-Z change on the fast path. One byte at or above 0x80 sends the whole text to the full
  // Unicode mapping instead.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  return unicode::lowercase_full(text);
}

bool contains_lowered(const DocumentRow& row, std::string_view lowered_selector) {
  // Each field is lowered again on every call, so a substring search over n documents lowers up to
  // 5n texts; the caller lowers the selector only once.
  return any_field(row, [&](const std::string& field) { return lowered(field).find(lowered_selector) != std::string::npos; });
}

std::string limit_message(std::string_view name, std::uint64_t value, std::uint64_t high) {
  // For example, ("depth", 0, 10) gives "depth 0 is invalid; expected 1..=10".
  return std::string(name) + " " + std::to_string(value) + " is invalid; expected 1..=" + std::to_string(high);
}

// This is the bytewise (document_identity, ordinal) order that the binary search in candidates and
// the set_union rely on; run sorts the links into it when the query's order differs.
bool key_less(const LinkRow& a, const LinkRow& b) {
  if (a.document_identity != b.document_identity) return a.document_identity < b.document_identity;
  return a.ordinal < b.ordinal;
}

// The links leaving and reaching each document, as positions in the link
// list, so that expanding a node costs its own links rather than all of them.
// The list is in key order, so a document's own links are one run of it.
class LinkIndex {
 public:
  // Outbound walks never look at inbound links, so the map is built only for the other directions.
  // Positions are pushed in ascending i, which keeps each list sorted for set_union. The span and
  // the map's keys are views, so the link rows and their arena must outlive the index.
  LinkIndex(std::span<const LinkRow> links, MemoryGraphDirection direction) : links_(links) {
    if (direction == MemoryGraphDirection::Outbound) return;
    for (std::size_t i = 0; i < links.size(); ++i) {
      const LinkRow& link = links[i];
      if (link.resolution_status == kResolved && link.resolved_document_identity) {
        inbound_[*link.resolved_document_identity].push_back(i);
      }
    }
  }

  // In (document_identity, ordinal) order, each link once.
  std::vector<std::size_t> candidates(std::string_view identity, MemoryGraphDirection direction) const {
    std::vector<std::size_t> out;
    if (direction != MemoryGraphDirection::Inbound) {
      // The lower_bound is valid only because links_ is sorted by document_identity.
      const auto first = std::lower_bound(links_.begin(), links_.end(), identity,
                                          [](const LinkRow& link, std::string_view id) { return link.document_identity < id; });
      for (auto at = first; at != links_.end() && at->document_identity == identity; ++at) {
        out.push_back(static_cast<std::size_t>(at - links_.begin()));
      }
    }
    if (direction == MemoryGraphDirection::Outbound) return out;
    const auto found = inbound_.find(identity);
    if (found == inbound_.end()) return out;
    // Example: A's own links sit at positions 3 and 4, and its inbound list is [1, 4], where 4 is
    // a self-link. The union is [1, 3, 4], so the self-link is followed once.
    std::vector<std::size_t> merged;
    merged.reserve(out.size() + found->second.size());
    // Positions follow the key order; a self-link sits in both lists.
    std::set_union(out.begin(), out.end(), found->second.begin(), found->second.end(), std::back_inserter(merged));
    return merged;
  }

 private:
  std::span<const LinkRow> links_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> inbound_;
};

// The two hashes are combined by multiply-and-add. Equality still comes from std::pair, so a
// collision costs time but never merges two links.
struct EdgeKeyHash {
  std::size_t operator()(const std::pair<std::string_view, std::int64_t>& key) const {
    return std::hash<std::string_view>{}(key.first) * 31 + std::hash<std::int64_t>{}(key.second);
  }
};

// The working state of one walk.
struct TraversalState {
  // The keys are views into the DocumentRow identities, so the rows must outlive the state.
  std::unordered_map<std::string_view, const DocumentRow*> documents;
  std::unordered_set<std::string_view> visited;
  std::vector<MemoryGraphNode> nodes;
  std::vector<MemoryGraphEdge> edges;
  // (document_identity, ordinal) names one link, and that link can be a candidate of both of its
  // ends, or of several expansions.
  std::unordered_set<std::pair<std::string_view, std::int64_t>, EdgeKeyHash> edge_keys;
  // Each entry is a node still to expand and its depth; FIFO order makes the walk breadth-first.
  std::deque<std::pair<std::string_view, std::uint64_t>> queue;
  bool nodes_truncated = false;
  bool edges_truncated = false;
};

MemoryGraphEdge graph_edge(const LinkRow& link) {
  MemoryGraphEdge edge;
  edge.document_identity = link.document_identity;
  edge.ordinal = static_cast<std::uint64_t>(link.ordinal);
  edge.relationship = link.relationship;
  edge.target = link.target;
  edge.resolution_status = link.resolution_status;
  if (link.resolved_document_identity) edge.resolved_document_identity = std::string(*link.resolved_document_identity);
  return edge;
}

// Follows one candidate link of the node (identity, depth).
void follow(TraversalState& state, const LinkRow& link, std::string_view identity, std::uint64_t depth,
            const MemoryGraphRequest& request) {
  // A link is recorded once however often it is reached. The cap is tested only for new links, so
  // a link that is already recorded never sets edges_truncated.
  if (state.edge_keys.contains({link.document_identity, link.ordinal})) return;
  // Once max_edges links are recorded, each further new link sets the flag and is dropped,
  // together with any neighbour that only it would have reached.
  if (state.edges.size() >= request.max_edges) {
    state.edges_truncated = true;
    return;
  }
  state.edge_keys.insert({link.document_identity, link.ordinal});
  state.edges.push_back(graph_edge(link));

  // An unresolved link becomes an edge but leads nowhere.
  if (link.resolution_status != kResolved) return;
  std::optional<std::string_view> neighbour;
  // The expanding node's end decides the neighbour. A link the node owns leads to its target
  // unless the walk is inbound-only; a link pointing at the node leads to its owner unless the
  // walk is outbound-only. A self-link takes the first branch, and its neighbour is already
  // visited.
  if (link.document_identity == identity && request.direction != MemoryGraphDirection::Inbound) {
    if (link.resolved_document_identity) neighbour = *link.resolved_document_identity;
  } else if (link.resolved_document_identity && *link.resolved_document_identity == identity &&
             request.direction != MemoryGraphDirection::Outbound) {
    neighbour = link.document_identity;
  }
  if (!neighbour || state.visited.contains(*neighbour)) return;
  // The cap is checked before whether the neighbour is a known document.
  if (state.nodes.size() >= request.max_nodes) {
    state.nodes_truncated = true;
    return;
  }
  const auto known = state.documents.find(*neighbour);
  // A resolved identity that is missing from the documents table still leaves its edge but adds no
  // node.
  if (known == state.documents.end()) return;
  const DocumentRow& row = *known->second;
  // A node is marked visited when it is found, not when it is expanded, so each document is added
  // once, at the smallest depth the breadth-first order reaches it.
  state.visited.insert(row.identity);
  state.nodes.push_back(graph_node(row, depth + 1, false));
  // An archived neighbour appears as a node but is queued for expansion only when include_archived
  // is set.
  if (request.include_archived || is_active(row)) state.queue.emplace_back(row.identity, depth + 1);
}

}  // namespace

Result<sqlite::Connection> open_index(const std::filesystem::path& database_path) {
  return read_only_index::open(database_path, context::open_read_only_memory_index);
}

Result<support::Unit> check_request(const MemoryGraphRequest& request) {
  // Only the check for a blank selector uses the trimmed text; matching later uses the selector as
  // given.
  if (unicode::trim(request.selector).empty()) {
    return support::err(graph_query("document or pattern must not be empty"));
  }
  // Each limit must lie in 1..=high, and the first one that fails, tested in the order depth,
  // nodes, edges, is the one reported.
  const struct {
    std::string_view name;
    std::uint64_t value;
    std::uint64_t high;
  } limits[] = {{"depth", request.depth, kMaximumDepth},
                {"max nodes", request.max_nodes, kMaximumNodes},
                {"max edges", request.max_edges, kMaximumEdges}};
  for (const auto& limit : limits) {
    if (limit.value < 1 || limit.value > limit.high) {
      return support::err(graph_query(limit_message(limit.name, limit.value, limit.high)));
    }
  }
  return support::Unit{};
}

std::string quoted_selector(std::string_view selector) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (std::size_t at = 0; at < selector.size();) {
    const unicode::Decoded decoded = unicode::decode(selector, at);
    const char32_t c = decoded.code_point;
    const std::string_view bytes = selector.substr(at, decoded.length);
    at += decoded.length;
    switch (c) {
      case '"':
        quoted += "\\\"";
        continue;
      case '\\':
        quoted += "\\\\";
        continue;
      case '\t':
        quoted += "\\t";
        continue;
      case '\r':
        quoted += "\\r";
        continue;
      case '\n':
        quoted += "\\n";
        continue;
      case '\0':
        quoted += "\\0";
        continue;
      default:
        break;
    }
    if (decoded.valid && unicode::is_printable(c) && !unicode::is_grapheme_extend(c)) {
      quoted += bytes;
      continue;
    }
    if (!decoded.valid) {
      // Ill-formed bytes show as U+FFFD, as a lossy reading shows them.
      quoted += "\xEF\xBF\xBD";
      continue;
    }
    std::string digits;
    for (char32_t rest = c; rest != 0 || digits.empty(); rest >>= 4) digits.insert(digits.begin(), kHex[rest & 0xF]);
    quoted += "\\u{" + digits + "}";
  }
  quoted += '"';
  return quoted;
}

// Exact matches win. One exact match is the only root, and two or more is an error that lists
// their identities. With none, every candidate with a lowered field containing the lowered
// selector becomes a root, in the order of the documents.
Result<Roots> resolve_roots(std::span<const DocumentRow> documents, const MemoryGraphRequest& request) {
  const std::string_view selector = request.selector;
  // Archived rows are left out unless include_archived is set; both the exact and the substring
  // tests see only the candidates.
  std::vector<const DocumentRow*> candidates;
  for (const DocumentRow& row : documents) {
    if (request.include_archived || is_active(row)) candidates.push_back(&row);
  }

  Roots roots;
  std::vector<const DocumentRow*> exact;
  for (const DocumentRow* row : candidates) {
    if (matches_exactly(*row, selector)) exact.push_back(row);
  }
  if (exact.size() > 1) {
    std::string identities;
    for (const DocumentRow* row : exact) {
      if (!identities.empty()) identities += ", ";
      identities += row->identity;
    }
    return support::err(graph_query("document selector " + quoted_selector(selector) +
                                    " exactly matches multiple documents: " + identities));
  }
  if (exact.size() == 1) {
    roots.match_mode = kExactMatch;
    roots.identities.push_back(exact.front()->identity);
  } else {
    roots.match_mode = kSubstringMatch;
    const std::string lowered_selector = lowered(selector);
    for (const DocumentRow* row : candidates) {
      if (contains_lowered(*row, lowered_selector)) roots.identities.push_back(row->identity);
    }
    if (roots.identities.empty()) {
      // When nothing matches and archived rows were filtered out, the message gets kArchivedHint
      // if some document whose state is exactly "archived" would have matched.
      bool archived_match = false;
      if (!request.include_archived) {
        archived_match = std::any_of(documents.begin(), documents.end(), [&](const DocumentRow& row) {
          return row.archive_state == kArchived && contains_lowered(row, lowered_selector);
        });
      }
      return support::err(graph_query("no memory documents match " + quoted_selector(selector) +
                                      std::string(archived_match ? kArchivedHint : "")));
    }
  }
  // Roots beyond max_nodes are dropped, keeping the earliest ones, and traverse starts with
  // nodes_truncated already set.
  if (roots.identities.size() > request.max_nodes) {
    roots.identities.resize(static_cast<std::size_t>(request.max_nodes));
    roots.truncated = true;
  }
  return roots;
}

MemoryGraphNode graph_node(const DocumentRow& row, std::uint64_t depth, bool is_root) {
  return MemoryGraphNode{row.identity, row.artifact_kind, row.archive_state, row.repository_relative_path,
                         row.basename, row.slug,          row.title,         depth,
                         is_root};
}

// An edge closes a cycle when its owner can be reached again from its target along the resolved
// edges of this result alone; links the walk did not keep do not count. Each edge runs its own
// depth-first search. For example, A→B and B→A are both marked, and a self-link is marked as soon
// as it is checked.
void mark_cycles(std::vector<MemoryGraphEdge>& edges) {
  std::unordered_map<std::string_view, std::vector<std::string_view>> adjacency;
  for (const MemoryGraphEdge& edge : edges) {
    if (edge.resolution_status == kResolved && edge.resolved_document_identity) {
      adjacency[edge.document_identity].push_back(*edge.resolved_document_identity);
    }
  }
  for (MemoryGraphEdge& edge : edges) {
    if (!edge.resolved_document_identity) continue;
    const std::string_view goal = edge.document_identity;
    std::unordered_set<std::string_view> expanded;
    std::vector<std::string_view> stack{*edge.resolved_document_identity};
    bool reached = false;
    while (!stack.empty() && !reached) {
      const std::string_view at = stack.back();
      stack.pop_back();
      if (at == goal) {
        reached = true;
        break;
      }
      if (!expanded.insert(at).second) continue;
      if (const auto next = adjacency.find(at); next != adjacency.end()) {
        // Pushing in reverse makes the neighbours pop in the order they were stored.
        for (auto it = next->second.rbegin(); it != next->second.rend(); ++it) stack.push_back(*it);
      }
    }
    edge.closes_cycle = reached;
  }
}

MemoryGraphResult traverse(std::span<const DocumentRow> documents, std::span<const LinkRow> links, Roots roots,
                           const MemoryGraphRequest& request) {
  // Every root identity must be in documents, or at() throws. The links must be in key_less order,
  // and both spans must outlive the walk because the state holds views into them.
  TraversalState state;
  state.documents.reserve(documents.size());
  for (const DocumentRow& row : documents) state.documents.emplace(row.identity, &row);
  // Roots are added without testing max_nodes because resolve_roots has already cut them to that
  // many.
  state.nodes_truncated = roots.truncated;
  for (const std::string& identity : roots.identities) {
    const DocumentRow& row = *state.documents.at(identity);
    state.visited.insert(row.identity);
    state.nodes.push_back(graph_node(row, 0, true));
    state.queue.emplace_back(row.identity, 0);
  }

  const LinkIndex index(links, request.direction);
  while (!state.queue.empty()) {
    const auto [identity, depth] = state.queue.front();
    state.queue.pop_front();
    // Nodes at the depth limit are recorded but not expanded; with a depth of 1, only the roots'
    // own links are followed.
    if (depth >= request.depth) continue;
    if (!request.include_archived) {
      const auto known = state.documents.find(identity);
      if (known == state.documents.end() || !is_active(*known->second)) continue;
    }
    for (const std::size_t position : index.candidates(identity, request.direction)) {
      follow(state, links[position], identity, depth, request);
    }
  }

  // Cycle marks use only the kept edges. The stable sorts then order nodes by identity and edges
  // by key, and ties keep their discovery order.
  mark_cycles(state.edges);
  MemoryGraphResult result;
  result.match_mode = std::string(roots.match_mode);
  result.roots = std::move(roots.identities);
  result.nodes = std::move(state.nodes);
  result.edges = std::move(state.edges);
  std::stable_sort(result.nodes.begin(), result.nodes.end(),
                   [](const MemoryGraphNode& a, const MemoryGraphNode& b) { return a.identity < b.identity; });
  std::stable_sort(result.edges.begin(), result.edges.end(), [](const MemoryGraphEdge& a, const MemoryGraphEdge& b) {
    if (a.document_identity != b.document_identity) return a.document_identity < b.document_identity;
    return a.ordinal < b.ordinal;
  });
  result.nodes_truncated = state.nodes_truncated;
  result.edges_truncated = state.edges_truncated;
  return result;
}

// The request is checked before the index is opened. Documents load before links, and the
// connection is closed before the in-memory work. The link views point into loaded's arena, which
// lives until traverse returns.
Result<MemoryGraphResult> run(const std::filesystem::path& database_path, const MemoryGraphRequest& request) {
  if (auto checked = check_request(request); !checked) return support::err(std::move(checked).error());
  auto connection = open_index(database_path);
  if (!connection) return support::err(std::move(connection).error());
  auto documents = graph_loading::load_documents(*connection);
  if (!documents) return support::err(std::move(documents).error());
  auto loaded = graph_loading::load_links(*connection, request.relationships);
  if (!loaded) return support::err(std::move(loaded).error());
  (void)connection->close();
  std::vector<LinkRow>* links = &loaded->rows;

  // Both statements order by their keys; should the stored collation
  // disagree with bytewise order, the rows are put in that order here.
  const auto identity_less = [](const DocumentRow& a, const DocumentRow& b) { return a.identity < b.identity; };
  if (!std::is_sorted(documents->begin(), documents->end(), identity_less)) {
    std::stable_sort(documents->begin(), documents->end(), identity_less);
  }
  if (!std::is_sorted(links->begin(), links->end(), key_less)) std::stable_sort(links->begin(), links->end(), key_less);
  // Roots are resolved only after sorting, so truncation keeps the roots that come first in
  // identity order.
  auto roots = resolve_roots(*documents, request);
  if (!roots) return support::err(std::move(roots).error());
  return traverse(*documents, *links, std::move(roots).value(), request);
}

}  // namespace vorlen::memory::engine::graphs
