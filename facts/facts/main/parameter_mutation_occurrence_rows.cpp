// Parameter mutation occurrences: every place a function mutates an object it got through a parameter.
#include "facts/facts/main/parameter_mutation_occurrence_rows.hpp"

#include <unordered_map>

#include "facts/facts/helpers/functions.hpp"
#include "facts/facts/helpers/mutations.hpp"
#include "facts/facts/helpers/returned_names.hpp"

namespace vorlen::facts {

// Unlike parameter_mutation_rows, this records every mutating node for a parameter, not only the
// first one.
std::vector<ParameterMutationOccurrenceRow> parameter_mutation_occurrence_rows(const python_parser::Module& module,
                                                                               const positions::LineIndex& index,
                                                                               std::string_view source) {
  std::vector<ParameterMutationOccurrenceRow> rows;
  const NodesWithParents walk = breadth_first_with_parents(module);
  const std::vector<std::uint32_t> positions = function_positions(walk.nodes);

  // Maps a function's walk position to a map from parameter name to kind label. Only functions
  // with at least one non-receiver parameter get an entry.
  std::unordered_map<std::uint32_t, std::unordered_map<std::string_view, const char*>> kinds;
  std::vector<bool> has_kinds(walk.nodes.size(), false);
  for (std::uint32_t position : positions) {
    auto parameter_kinds = nonreceiver_parameter_kinds(*walk.nodes[position].as_statement()->as<pp::FunctionDef>());
    if (parameter_kinds.empty()) continue;
    kinds.emplace(position, std::move(parameter_kinds));
    has_kinds[position] = true;
  }
  // With no parameters anywhere, nothing can be mutated through one.
  if (kinds.empty()) return rows;
  // Only functions that have kinds are marked, so a node's chain passes over enclosing functions
  // that have none, and kinds.at below always finds an entry.
  const std::vector<std::uint32_t> enclosing = enclosing_marked(walk, has_kinds);

  using Occurrences = std::vector<std::pair<std::string_view, std::uint32_t>>;
  std::unordered_map<std::uint32_t, Occurrences> occurrences;
  for (std::uint32_t i = 0; i < walk.nodes.size(); ++i) {
    const std::vector<std::string_view> roots = mutation_roots(walk.nodes[i]);
    if (roots.empty()) continue;
    // In each enclosing function, the first root that names one of its parameters is recorded and
    // the rest are skipped. A node therefore yields at most one occurrence per function.
    for_each_enclosing(enclosing, i, [&](std::uint32_t function) {
      const auto& function_kinds = kinds.at(function);
      for (std::string_view root : roots) {
        if (function_kinds.count(root)) {
          occurrences[function].emplace_back(root, i);
          break;
        }
      }
    });
  }
  if (occurrences.empty()) return rows;

  ReturnedNames returned;
  // operator[] creates an empty entry for each function with occurrences, so returned.at below
  // finds one for each.
  for (const auto& entry : occurrences) returned[entry.first];
  // Only functions with kinds can hold occurrences, so their chain finds every set.
  collect_returned_names(walk, enclosing, returned);

  // Looping over positions orders the rows by breadth-first function order, and within a function
  // by walk order of the mutating nodes.
  for (std::uint32_t position : positions) {
    const auto found = occurrences.find(position);
    if (found == occurrences.end()) continue;
    const auto* definition = walk.nodes[position].as_statement()->as<pp::FunctionDef>();
    const bool setter = has_setter_decorator(*definition);
    const bool dunder = is_dunder_name(definition->name.name);
    const auto& function_kinds = kinds.at(position);
    const auto& names = returned.at(position);
    for (const auto& [name, node] : found->second) {
      const auto [line, column] = start_of(walk.nodes[node], index, source);
      // The returned flag looks the name up as a std::string copy of the parameter name.
      rows.push_back(ParameterMutationOccurrenceRow{std::string(definition->name.name), std::string(name),
                                                    function_kinds.at(name), line, column,
                                                    names.count(std::string(name)) > 0, dunder, setter});
    }
  }
  return rows;
}

}  // namespace vorlen::facts
