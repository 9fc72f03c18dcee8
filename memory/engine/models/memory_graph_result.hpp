// What a graph query returns: the roots, the documents met and the links followed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlen::memory::engine {

struct MemoryGraphNode {
  std::string identity;
  std::string artifact_kind;
  std::string archive_state;
  std::string repository_relative_path;
  std::string basename;
  std::string slug;
  std::optional<std::string> title;
  std::uint64_t depth = 0;  // 0 for a root
  bool is_root = false;

  friend bool operator==(const MemoryGraphNode&, const MemoryGraphNode&) = default;
};

struct MemoryGraphEdge {
  std::string document_identity;  // the linking document
  std::uint64_t ordinal = 0;
  std::string relationship;
  std::string target;
  std::string resolution_status;
  std::optional<std::string> resolved_document_identity;
  // A way back from the target to the linking document exists among the returned edges.
  bool closes_cycle = false;

  friend bool operator==(const MemoryGraphEdge&, const MemoryGraphEdge&) = default;
};

struct MemoryGraphResult {
  std::string match_mode;          // "exact" or "substring"
  std::vector<std::string> roots;  // identity order
  std::vector<MemoryGraphNode> nodes;  // by identity
  std::vector<MemoryGraphEdge> edges;  // by linking identity, then ordinal
  bool nodes_truncated = false;
  bool edges_truncated = false;

  friend bool operator==(const MemoryGraphResult&, const MemoryGraphResult&) = default;
};

}  // namespace vorlen::memory::engine
