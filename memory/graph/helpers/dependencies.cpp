// Dependency edges with states from the target task's lifecycle, the dependency graph and its findings.
#include "memory/graph/helpers/dependencies.hpp"

#include <algorithm>
#include <string>
#include <tuple>

#include "memory/graph/helpers/cycles.hpp"

namespace vorlen::memory::graph::dependencies {
namespace {

using source::ArtifactKind;
using source::Lifecycle;

// Only an existing task target gets a real state. Completed gives Satisfied, not started or in
// progress gives Blocking, and every other lifecycle gives Unresolved.
DependencyState state_of(const corpus::CorpusDocument* target) {
  if (target == nullptr || target->discovered.artifact_kind != ArtifactKind::Task) return DependencyState::Unresolved;
  switch (target->discovered.lifecycle) {
    case Lifecycle::Completed: return DependencyState::Satisfied;
    case Lifecycle::NotStarted:
    case Lifecycle::InProgress: return DependencyState::Blocking;
    default: return DependencyState::Unresolved;
  }
}

}  // namespace

// An edge is recorded for every depends-on link held by a task, resolved or not. Only links
// between two tasks enter the graph used for cycle search.
Analysis analyze(const std::vector<ResolvedLink>& links, const document_targets::DocumentTable& documents) {
  Analysis out;
  DependencyGraph graph;
  for (const ResolvedLink& link : links) {
    if (link.relationship_kind != markdown::RelationshipKind::DependsOn) continue;
    const corpus::CorpusDocument* holder = documents.first_with_identity(link.document_identity);
    // When identities repeat, the first document the table gives for the identity decides whether
    // the holder is a task.
    if (holder == nullptr || holder->discovered.artifact_kind != ArtifactKind::Task) continue;

    // Both the status and a resolved identity are required; either alone counts as unresolved.
    const bool resolved =
        link.resolution_status == ResolutionStatus::Resolved && link.resolved_document_identity.has_value();
    const corpus::CorpusDocument* target =
        resolved ? documents.first_with_identity(*link.resolved_document_identity) : nullptr;
    out.edges.push_back(DependencyEdge{link.document_identity, link.ordinal, link.resolved_document_identity,
                                       resolved ? state_of(target) : DependencyState::Unresolved});

    if (target == nullptr || target->discovered.artifact_kind != ArtifactKind::Task) continue;
    const DocumentIdentity& target_identity = target->discovered.identity;
    graph[link.document_identity].insert(target_identity);
    // The target becomes a key even if it depends on nothing, so `components` numbers it.
    // Inserting into a set collapses repeated links between the same pair of tasks.
    graph.try_emplace(target_identity);
    // Each self-link gives its own diagnostic. The self-edge stays in the graph, but `components`
    // ignores single-node groups, so it raises no cycle diagnostic.
    if (target_identity == link.document_identity) {
      out.diagnostics.push_back(GraphDiagnostic{
          link.document_identity, link.ordinal, GraphDiagnosticKind::SelfDependency, link.target,
          link.heading_fragment, {link.document_identity}, {},
          std::string(graph_diagnostic_message(GraphDiagnosticKind::SelfDependency))});
    }
  }
  // A cycle diagnostic is anchored to its smallest member and carries no ordinal, target or
  // fragment.
  for (std::vector<DocumentIdentity>& members : cycles::components(graph)) {
    DocumentIdentity first = members.front();
    out.diagnostics.push_back(GraphDiagnostic{
        std::move(first), std::nullopt, GraphDiagnosticKind::DependencyCycle, std::nullopt, std::nullopt,
        std::move(members), {}, std::string(graph_diagnostic_message(GraphDiagnosticKind::DependencyCycle))});
  }
  // A stable sort keeps discovery order among edges with equal source identity and ordinal.
  std::stable_sort(out.edges.begin(), out.edges.end(), [](const DependencyEdge& a, const DependencyEdge& b) {
    return std::tie(a.source_identity, a.link_ordinal) < std::tie(b.source_identity, b.link_ordinal);
  });
  return out;
}

}  // namespace vorlen::memory::graph::dependencies
