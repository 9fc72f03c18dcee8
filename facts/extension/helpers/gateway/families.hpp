// The fact family names and the caches they select.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlen::facts::extension::gateway {

// In this order (alphabetical); each member's value is its index.
enum class FactFamily : std::uint8_t {
  Annotations,
  AssignmentReferences,
  ClassDeclarations,
  Comparisons,
  Contracts,
  ControlFlow,
  Declarations,
  Functions,
  Hygiene,
  LocalCallEdges,
  NamedCalls,
  OuterStateMutations,
  ParameterMutationOccurrences,
  ParameterMutations,
  References,
  TestFunctions,
  TestModule,
};

inline constexpr std::size_t kFactFamilyCount = 17;

// Exact, bytewise match of one of the 17 names; nothing for any other text.
std::optional<FactFamily> parse_family(std::string_view name);

}  // namespace vorlen::facts::extension::gateway
