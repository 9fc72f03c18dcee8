// The fixed texts of the graph enumerations and diagnostics.
#include "memory/graph/types.hpp"

namespace vorlen::memory::graph {

// Each result views a string literal, so it stays valid for the whole program. A value outside the
// enumerators falls past the switch and gets an empty view.
std::string_view resolution_status_text(ResolutionStatus status) {
  switch (status) {
    case ResolutionStatus::Resolved: return "resolved";
    case ResolutionStatus::Unresolved: return "unresolved";
    case ResolutionStatus::Ambiguous: return "ambiguous";
    case ResolutionStatus::External: return "external";
  }
  return {};
}

// Each name is spelled exactly as its enumerator.
std::string_view graph_diagnostic_kind_name(GraphDiagnosticKind kind) {
  switch (kind) {
    case GraphDiagnosticKind::UnresolvedDocumentTarget: return "UnresolvedDocumentTarget";
    case GraphDiagnosticKind::AmbiguousDocumentTarget: return "AmbiguousDocumentTarget";
    case GraphDiagnosticKind::UnresolvedHeadingTarget: return "UnresolvedHeadingTarget";
    case GraphDiagnosticKind::AmbiguousHeadingTarget: return "AmbiguousHeadingTarget";
    case GraphDiagnosticKind::SelfDependency: return "SelfDependency";
    case GraphDiagnosticKind::DependencyCycle: return "DependencyCycle";
  }
  return {};
}

// `document_diagnostic` stores this text as the diagnostic's message. The message is the last
// field compared when diagnostics are sorted, so it decides order only between otherwise equal
// records.
std::string_view graph_diagnostic_message(GraphDiagnosticKind kind) {
  switch (kind) {
    case GraphDiagnosticKind::UnresolvedDocumentTarget: return "UnresolvedDocumentTarget for authored document target";
    case GraphDiagnosticKind::AmbiguousDocumentTarget: return "AmbiguousDocumentTarget for authored document target";
    case GraphDiagnosticKind::UnresolvedHeadingTarget: return "UnresolvedHeadingTarget for authored heading target";
    case GraphDiagnosticKind::AmbiguousHeadingTarget: return "AmbiguousHeadingTarget for authored heading target";
    case GraphDiagnosticKind::SelfDependency: return "task depends on itself";
    case GraphDiagnosticKind::DependencyCycle: return "resolved task dependencies form a directed cycle";
  }
  return {};
}

// Same pattern: fixed lowercase text per state, and an empty view for a value that is not an
// enumerator.
std::string_view dependency_state_text(DependencyState state) {
  switch (state) {
    case DependencyState::Satisfied: return "satisfied";
    case DependencyState::Blocking: return "blocking";
    case DependencyState::Unresolved: return "unresolved";
  }
  return {};
}

}  // namespace vorlen::memory::graph
