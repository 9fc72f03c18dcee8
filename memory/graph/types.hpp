// Enumerations of link resolution and task dependencies, with their fixed texts.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorlen::memory::graph {

enum class ResolutionStatus : std::uint8_t { Resolved = 0, Unresolved = 1, Ambiguous = 2, External = 3 };

enum class GraphDiagnosticKind : std::uint8_t {
  UnresolvedDocumentTarget = 0,
  AmbiguousDocumentTarget = 1,
  UnresolvedHeadingTarget = 2,
  AmbiguousHeadingTarget = 3,
  SelfDependency = 4,
  DependencyCycle = 5,
};

enum class DependencyState : std::uint8_t { Satisfied = 0, Blocking = 1, Unresolved = 2 };

// "resolved", "unresolved", "ambiguous", "external".
std::string_view resolution_status_text(ResolutionStatus status);
// "UnresolvedDocumentTarget", ...: the name the messages embed.
std::string_view graph_diagnostic_kind_name(GraphDiagnosticKind kind);
// The fixed message of a kind, such as "UnresolvedDocumentTarget for authored document target".
std::string_view graph_diagnostic_message(GraphDiagnosticKind kind);
// "satisfied", "blocking", "unresolved".
std::string_view dependency_state_text(DependencyState state);

}  // namespace vorlen::memory::graph
