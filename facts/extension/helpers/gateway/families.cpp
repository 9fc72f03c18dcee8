// Family names.
#include "facts/extension/helpers/gateway/families.hpp"

#include <array>

namespace vorlen::facts::extension::gateway {
namespace {
// Must follow FactFamily's order exactly, since parse_family casts the matched index to the enum;
// a list longer than kFactFamilyCount fails to compile.
constexpr std::array<std::string_view, kFactFamilyCount> kNames = {
    "annotations", "assignment_references", "class_declarations", "comparisons", "contracts",
    "control_flow", "declarations", "functions", "hygiene", "local_call_edges", "named_calls",
    "outer_state_mutations", "parameter_mutation_occurrences", "parameter_mutations", "references",
    "test_functions", "test_module",
};
}  // namespace

// A linear scan; e.g. "contracts" matches index 4, giving FactFamily::Contracts, while "Contracts"
// matches nothing.
std::optional<FactFamily> parse_family(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<FactFamily>(i);
  }
  return std::nullopt;
}

}  // namespace vorlen::facts::extension::gateway
