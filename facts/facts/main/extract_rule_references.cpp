// Assignment references and comparisons: the names bound, the reference copied, the references compared.
#include "facts/facts/main/extract_rule_references.hpp"

#include <tuple>

#include "facts/facts/helpers/rule_authoring/ownership.hpp"
#include "facts/facts/helpers/rule_authoring/references.hpp"

namespace vorlen::facts {

namespace {
// Only a plain reference chain rooted at a name is an assigned reference.
std::optional<QualifiedReferenceRow> assigned_reference(const pp::Expr* value) {
  // An assignment that has no value yields a row whose value stays empty.
  if (value == nullptr) return std::nullopt;
  // Calls, subscripts and literals are rejected, so `a = b.c` records b.c while `a = b.c()`
  // records nothing.
  if (value->kind != pp::ExprKind::Name && value->kind != pp::ExprKind::Attribute) return std::nullopt;
  // A Name or Attribute whose strict parts come out empty is rejected as well.
  if (strict_reference_parts(*value).empty()) return std::nullopt;
  return qualified_reference(*value);
}

// Unlike assigned values, subscripts count here and no strict check applies. Other operands still
// take a slot as nullopt, so `a < 3 < b.c` gives [a, nullopt, b.c] and positions line up with the
// operators.
std::optional<QualifiedReferenceRow> compared_reference(const pp::Expr& operand) {
  switch (operand.kind) {
    case pp::ExprKind::Name:
    case pp::ExprKind::Attribute:
    case pp::ExprKind::Subscript: return qualified_reference(operand);
    default: return std::nullopt;
  }
}

// Runs over the whole node list on its own, independent of the assignment loop.
std::vector<ComparisonRow> extract_comparisons(const NodeList& nodes, const positions::LineIndex& index,
                                               std::string_view source) {
  std::vector<ComparisonRow> rows;
  for (const ShapeNode& node : nodes) {
    if (!node.is_expression(pp::ExprKind::Compare)) continue;
    const auto* compare = node.as_expression()->as<pp::Compare>();
    ComparisonRow row;
    row.operands.reserve(compare->comparators.size() + 1);
    // The left operand goes first, then each comparator, so operands always has comparators.size()
    // + 1 entries.
    row.operands.push_back(compared_reference(*compare->left));
    for (const pp::Expr* comparator : compare->comparators) row.operands.push_back(compared_reference(*comparator));
    std::tie(row.line, row.column) = start_of(node, index, source);
    rows.push_back(std::move(row));
  }
  return rows;
}
}  // namespace

RuleReferenceRows extract_rule_references(const python_parser::Module& module, const positions::LineIndex& index,
                                          std::string_view source) {
  RuleReferenceRows rows;
  const NodesWithParents walk = breadth_first_with_parents(module);
  const Ownership ownership(walk, index, source);
  for (std::uint32_t i = 0; i < walk.nodes.size(); ++i) {
    // assignment_parts is empty for every node that is not an assignment, so only assignments
    // produce rows.
    const auto parts = assignment_parts(walk.nodes[i]);
    if (!parts) continue;
    AssignmentReferenceRow row;
    // Names from all targets of a chained assignment are appended to the same list, in target
    // order.
    for (const pp::Expr* target : parts->targets) stored_target_names(*target, row.target_names);
    row.value = assigned_reference(parts->value);
    // Ownership is indexed by walk position, so i must come from the same walk the Ownership was
    // built on.
    row.innermost_class = ownership.innermost_class(i);
    row.innermost_function = ownership.innermost_function(i);
    std::tie(row.line, row.column) = start_of(walk.nodes[i], index, source);
    rows.assignment_references.push_back(std::move(row));
  }
  // The walk with parents lists the nodes in the same order as the plain one.
  rows.comparisons = extract_comparisons(walk.nodes, index, source);
  return rows;
}

}  // namespace vorlen::facts
