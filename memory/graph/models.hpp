// Records of the graph stage: resolved links, dependency edges, graph diagnostics and the graph handed to the index.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "memory/graph/types.hpp"
#include "memory/markdown/types.hpp"
#include "memory/source/models.hpp"

namespace vorlen::memory::graph {

using source::DocumentIdentity;

// The resolution of one authored link; the index finds it by (document_identity, ordinal).
struct ResolvedLink {
  DocumentIdentity document_identity;  // the document holding the link
  std::uint64_t ordinal = 0;
  std::string target;
  std::optional<std::string> heading_fragment;
  // The one target document; kept when only the heading part then fails.
  std::optional<DocumentIdentity> resolved_document_identity;
  // Only for a resolved link with a fragment whose heading opens a section.
  std::optional<std::uint64_t> resolved_section_ordinal;
  ResolutionStatus resolution_status = ResolutionStatus::Unresolved;
  markdown::RelationshipKind relationship_kind = markdown::RelationshipKind::None;

  friend bool operator==(const ResolvedLink&, const ResolvedLink&) = default;
};

// Fields in sort order: diagnostics are ordered by every field in turn, an
// absent value before a present one, lists element by element with a prefix first.
struct GraphDiagnostic {
  DocumentIdentity document_identity;
  std::optional<std::uint64_t> link_ordinal;  // absent for a dependency cycle
  GraphDiagnosticKind kind = GraphDiagnosticKind::UnresolvedDocumentTarget;
  std::optional<std::string> target;
  std::optional<std::string> heading_fragment;
  std::vector<DocumentIdentity> candidates;
  std::vector<std::optional<std::uint64_t>> candidate_sections;
  std::string message;

  friend bool operator==(const GraphDiagnostic&, const GraphDiagnostic&) = default;
  friend bool operator<(const GraphDiagnostic& a, const GraphDiagnostic& b) {
    return std::tie(a.document_identity, a.link_ordinal, a.kind, a.target, a.heading_fragment, a.candidates,
                    a.candidate_sections, a.message) < std::tie(b.document_identity, b.link_ordinal, b.kind, b.target,
                                                                b.heading_fragment, b.candidates, b.candidate_sections,
                                                                b.message);
  }
};

// One depends-on link of a task.
struct DependencyEdge {
  DocumentIdentity source_identity;
  std::uint64_t link_ordinal = 0;
  // The resolved link's identity whenever it has one, whatever its status.
  std::optional<DocumentIdentity> target_identity;
  DependencyState state = DependencyState::Unresolved;

  friend bool operator==(const DependencyEdge&, const DependencyEdge&) = default;
};

// Task identity to the tasks it depends on; every target is a key as well.
using DependencyGraph = std::map<DocumentIdentity, std::set<DocumentIdentity>>;

struct MemoryGraph {
  // Per parsed document in corpus order, one entry per link in ordinal order.
  std::vector<ResolvedLink> links;
  std::vector<DependencyEdge> dependencies;  // by source identity, then link ordinal
  std::vector<GraphDiagnostic> diagnostics;  // sorted
  friend bool operator==(const MemoryGraph&, const MemoryGraph&) = default;
};

}  // namespace vorlen::memory::graph
