// Returned names: each return value is walked once, and its names go to every enclosing function.
#include "facts/facts/helpers/returned_names.hpp"

#include "facts/facts/helpers/functions.hpp"

namespace vorlen::facts {

void collect_returned_names(const NodesWithParents& walk, const std::vector<std::uint32_t>& enclosing_functions,
                            ReturnedNames& sets) {
  // With no function asked for, nothing could be added, so the walk is skipped.
  if (sets.empty()) return;
  for (std::uint32_t i = 0; i < walk.nodes.size(); ++i) {
    const ShapeNode& node = walk.nodes[i];
    if (!node.is_statement(pp::StmtKind::Return)) continue;
    const pp::Expr* value = node.as_statement()->as<pp::Return>()->value;
    if (value == nullptr) continue;
    bool wanted = false;
    // Checks the enclosing functions first, so the return value's subtree is walked only when at
    // least one of them has a set.
    for_each_enclosing(enclosing_functions, i, [&](std::uint32_t function) { wanted = wanted || sets.count(function); });
    if (!wanted) continue;
    std::vector<std::string_view> names;
    // Names anywhere inside the value count, nested ones too: `return f(x).y` adds f and x, while
    // the attribute y is not a Name.
    for (const ShapeNode& inner : breadth_first_from(ShapeNode::expression(value))) {
      if (inner.is_expression(pp::ExprKind::Name)) names.push_back(inner.as_expression()->as<pp::Name>()->id);
    }
    // Each name goes to every enclosing function that has a set, so a return in an inner function
    // also feeds its outer functions.
    for_each_enclosing(enclosing_functions, i, [&](std::uint32_t function) {
      const auto set = sets.find(function);
      if (set == sets.end()) return;
      for (std::string_view name : names) set->second.emplace(name);
    });
  }
}

}  // namespace vorlen::facts
