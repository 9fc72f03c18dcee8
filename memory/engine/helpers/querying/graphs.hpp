// Graph queries: roots by selector, a breadth-first walk over the stored links, cycle marks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/querying/graph_loading.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "memory/engine/models/memory_graph_request.hpp"
#include "memory/engine/models/memory_graph_result.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::graphs {

inline constexpr std::uint64_t kMaximumDepth = 5;
inline constexpr std::uint64_t kMaximumNodes = 200;
inline constexpr std::uint64_t kMaximumEdges = 500;
inline constexpr std::string_view kExactMatch = "exact";
inline constexpr std::string_view kSubstringMatch = "substring";
inline constexpr std::string_view kArchivedHint = "; matching documents are archived, use --include-archived";

template <typename T>
using Result = support::Result<T, MemoryIndexError>;

using graph_loading::DocumentRow;
using graph_loading::LinkRow;

// The whole query: checks the request, opens the index read-only, loads,
// selects the roots and walks. The connection is closed before returning.
Result<MemoryGraphResult> run(const std::filesystem::path& database_path, const MemoryGraphRequest& request);

// The index at the path, opened read-only for a graph query.
Result<sqlite::Connection> open_index(const std::filesystem::path& database_path);

// The blank selector and the three limits, in that order.
Result<support::Unit> check_request(const MemoryGraphRequest& request);

// The selector between double quotes, with \", \\, \t, \r, \n, \0 and \u{...}
// for other non-printable characters and for combining marks.
std::string quoted_selector(std::string_view selector);

struct Roots {
  std::string_view match_mode;
  std::vector<std::string> identities;  // identity order, at most max_nodes
  bool truncated = false;               // more matched than max_nodes
};

// `documents` in identity order.
Result<Roots> resolve_roots(std::span<const DocumentRow> documents, const MemoryGraphRequest& request);

// The breadth-first walk from the roots, the cycle marks and the final order.
// `links` in (document_identity, ordinal) order.
MemoryGraphResult traverse(std::span<const DocumentRow> documents, std::span<const LinkRow> links, Roots roots,
                           const MemoryGraphRequest& request);

MemoryGraphNode graph_node(const DocumentRow& row, std::uint64_t depth, bool is_root);

// Marks every edge from which the returned resolved edges lead back to its linking document.
void mark_cycles(std::vector<MemoryGraphEdge>& edges);

}  // namespace vorlen::memory::engine::graphs
