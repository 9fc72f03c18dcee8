// Parameter mutations: each (function, parameter) at its first mutation site.
#include "facts/facts/main/parameter_mutation_rows.hpp"

#include <unordered_map>
#include <unordered_set>

#include "facts/facts/helpers/functions.hpp"
#include "facts/facts/helpers/mutations.hpp"
#include "facts/facts/helpers/returned_names.hpp"

namespace vorlen::facts {

// Gives one row per function and parameter pair, placed at that parameter's first mutating node in
// breadth-first order.
std::vector<ParameterMutationRow> parameter_mutation_rows(const python_parser::Module& module,
                                                          const positions::LineIndex& index, std::string_view source) {
  std::vector<ParameterMutationRow> rows;
  const NodesWithParents walk = breadth_first_with_parents(module);
  const std::vector<std::uint32_t> positions = function_positions(walk.nodes);
  if (positions.empty()) return rows;

  // Every definition gets an entry, even one with an empty set, so every definition is marked and
  // appears in the enclosing chains.
  std::unordered_map<std::uint32_t, std::unordered_set<std::string_view>> parameters;
  std::vector<bool> is_function(walk.nodes.size(), false);
  for (std::uint32_t position : positions) {
    parameters.emplace(position, nonreceiver_parameter_names(*walk.nodes[position].as_statement()->as<pp::FunctionDef>()));
    is_function[position] = true;
  }
  const std::vector<std::uint32_t> enclosing = enclosing_marked(walk, is_function);

  using Sites = std::vector<std::pair<std::string_view, std::uint32_t>>;
  std::unordered_map<std::uint32_t, Sites> sites;
  for (std::uint32_t i = 0; i < walk.nodes.size(); ++i) {
    const std::vector<std::string_view> roots = mutation_roots(walk.nodes[i]);
    if (roots.empty()) continue;
    for_each_enclosing(enclosing, i, [&](std::uint32_t function) {
      const auto& names = parameters.at(function);
      // A function without parameters records nothing, but the chain still goes on to its outer
      // functions.
      if (names.empty()) return;
      for (std::string_view root : roots) {
        if (!names.count(root)) continue;
        Sites& list = sites[function];
        // A linear scan keeps only the first site per parameter: in `def f(a): a.x = 1; a.y = 2`
        // only `a.x = 1` is kept. If the first matching root is already recorded, a later new root
        // in the same node is not tried.
        bool recorded = false;
        for (const auto& site : list) recorded = recorded || site.first == root;
        if (!recorded) list.emplace_back(root, i);
        break;  // only the first matching root is tried in one function
      }
    });
  }
  if (sites.empty()) return rows;

  ReturnedNames returned;
  // Empty entries are created so returned.at below finds one for every function that has sites.
  for (const auto& entry : sites) returned[entry.first];
  collect_returned_names(walk, enclosing, returned);

  // Rows follow breadth-first function order, then the order in which each parameter was first
  // mutated.
  for (std::uint32_t position : positions) {
    const auto found = sites.find(position);
    if (found == sites.end()) continue;
    const auto* definition = walk.nodes[position].as_statement()->as<pp::FunctionDef>();
    const bool setter = has_setter_decorator(*definition);
    const bool dunder = is_dunder_name(definition->name.name);
    const auto& names = returned.at(position);
    for (const auto& [name, site] : found->second) {
      const auto [line, column] = start_of(walk.nodes[site], index, source);
      // The returned flag is true when the parameter's name is among the names collected as
      // returned for that function.
      rows.push_back(ParameterMutationRow{std::string(definition->name.name), std::string(name), line, column,
                                          names.count(std::string(name)) > 0, dunder, setter});
    }
  }
  return rows;
}

}  // namespace vorlen::facts
