// Function metrics: statements, distinct callees and assigned names inside every definition.
#include "facts/facts/main/function_metric_rows.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "facts/facts/helpers/functions.hpp"

namespace vorlen::facts {
namespace {

// Holds the per-function accumulators. Callees are owned strings because dotted_call_name returns
// a new string. Both sets count each text once.
struct Tally {
  std::uint32_t statements = 0;
  std::unordered_set<std::string> callees;
  std::unordered_set<std::string_view> assigned;
};

// Saturates instead of wrapping: a size of 5000000000 becomes 4294967295.
std::uint32_t clamp32(std::size_t value) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// Makes one walk, credits each node to its enclosing definitions, then emits one row per
// definition in walk order.
FunctionMetricRows function_metric_rows(const python_parser::Module& module, const positions::LineIndex& index,
                                        std::string_view source) {
  FunctionMetricRows result;
  const NodesWithParents walk = breadth_first_with_parents(module);
  const std::vector<std::uint32_t> positions = function_positions(walk.nodes);
  // A module with no definitions gives empty rows and an empty top_level.
  if (positions.empty()) return result;

  // ordinal_of maps a walk index to its index in positions, which is also the row index.
  // is_function marks the same nodes for enclosing_marked.
  std::unordered_map<std::uint32_t, std::size_t> ordinal_of;
  std::vector<bool> is_function(walk.nodes.size(), false);
  for (std::size_t ordinal = 0; ordinal < positions.size(); ++ordinal) {
    ordinal_of.emplace(positions[ordinal], ordinal);
    is_function[positions[ordinal]] = true;
  }
  const std::vector<std::uint32_t> enclosing = enclosing_marked(walk, is_function);
  std::vector<Tally> tallies(positions.size());

  for (std::uint32_t i = 0; i < walk.nodes.size(); ++i) {
    const ShapeNode& node = walk.nodes[i];
    std::optional<std::string> callee;
    if (node.is_expression(pp::ExprKind::Call)) callee = dotted_call_name(*node.as_expression()->as<pp::Call>()->func);
    const std::vector<std::string_view> assigned = assigned_target_names(node);
    // An elif tail counts as a statement of its own.
    const bool statement = node.variant == ShapeVariant::Statement || node.variant == ShapeVariant::ElifTail;
    // A node that adds no statement, callee or name is skipped before the enclosing chain is
    // walked.
    if (!statement && !callee && assigned.empty()) continue;
    // The counts are added to every marked function that for_each_enclosing visits, not only the
    // innermost one.
    for_each_enclosing(enclosing, i, [&](std::uint32_t function) {
      Tally& tally = tallies[ordinal_of.at(function)];
      if (statement) ++tally.statements;
      // Calling os.path.join twice adds one callee.
      if (callee) tally.callees.insert(*callee);
      for (std::string_view name : assigned) tally.assigned.insert(name);
    });
  }

  result.rows.reserve(positions.size());
  for (std::size_t ordinal = 0; ordinal < positions.size(); ++ordinal) {
    const ShapeNode& node = walk.nodes[positions[ordinal]];
    const auto* definition = node.as_statement()->as<pp::FunctionDef>();
    const auto [line, column] = start_of(node, index, source);
    // Counts positional-only and regular parameters, skipping any named self or cls wherever they
    // stand; keyword-only parameters are left out. For `def f(self, a, /, b, *, c)` the count is
    // 2.
    std::uint32_t positional = 0;
    const auto count_positional = [&](const pp::List<pp::Arg*>& args) {
      for (const pp::Arg* arg : args) {
        if (arg->name.name != "self" && arg->name.name != "cls") ++positional;
      }
    };
    count_positional(definition->args->posonlyargs);
    count_positional(definition->args->args);
    const Tally& tally = tallies[ordinal];
    result.rows.push_back(FunctionMetricRow{
        std::string(definition->name.name), line, column, tally.statements, clamp32(tally.callees.size()),
        clamp32(tally.assigned.size()), clamp32(nonreceiver_parameter_names(*definition).size()), positional,
        is_dunder_name(definition->name.name)});
  }

  // The module's own statements are the first nodes after the module node.
  for (std::uint32_t k = 0; k < module.body.size(); ++k) {
    const pp::Stmt* statement = module.body[k];
    // module.body[k] is walk node k + 1, because the module node sits at index 0. The guard
    // ensures that ordinal_of.at finds it.
    if (statement->is<pp::FunctionDef>()) result.top_level.push_back(ordinal_of.at(k + 1));
  }
  return result;
}

}  // namespace vorlen::facts
