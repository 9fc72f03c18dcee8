// Control flow: the conditionals of every function, complex comprehensions and test conditionals.
#include "facts/facts/main/extract_control_flow.hpp"

#include "facts/facts/helpers/control_flow.hpp"
#include "facts/facts/helpers/functions.hpp"
#include "facts/facts/helpers/naming.hpp"

namespace vorlen::facts {
namespace {

// Adds one row for each while, if, elif tail, match or conditional expression in the function's
// subtree, and one row for each `if` filter of every comprehension there. Every row carries the
// function's name and decorator names.
void function_conditionals(const pp::FunctionDef& definition, const ShapeNode& node,
                           const positions::LineIndex& index, std::string_view source,
                           std::vector<FunctionConditionalRow>& rows) {
  std::vector<std::string> decorators;
  decorators.reserve(definition.decorator_list.size());
  // The decorator names are computed once per function and passed to every row.
  for (const pp::Expr* decorator : definition.decorator_list) decorators.push_back(decorator_name(*decorator));
  for (const ShapeNode& inner : breadth_first_from(node)) {
    const bool construct = inner.is_statement(pp::StmtKind::While) || inner.is_statement(pp::StmtKind::If) ||
                           inner.is_statement(pp::StmtKind::Match) || inner.variant == ShapeVariant::ElifTail ||
                           inner.is_expression(pp::ExprKind::IfExp);
    if (construct) {
      rows.push_back(conditional_row(definition.name.name, decorators, inner, index, source));
    } else if (inner.variant == ShapeVariant::Comprehension) {
      for (const pp::Expr* condition : inner.as_comprehension()->ifs) {
        rows.push_back(conditional_row(definition.name.name, decorators, ShapeNode::expression(condition), index,
                                       source));
      }
    }
  }
}

// Pass 0 matches list comprehensions, pass 1 set comprehensions, pass 2 dict comprehensions and
// pass 3 generator expressions and generator arguments. kKinds is indexed only for passes 0 to 2.
bool in_pass(const ShapeNode& node, int pass) {
  if (pass == 3) return node.variant == ShapeVariant::GeneratorArgument || node.is_expression(pp::ExprKind::GeneratorExp);
  static constexpr pp::ExprKind kKinds[] = {pp::ExprKind::ListComp, pp::ExprKind::SetComp, pp::ExprKind::DictComp};
  return node.is_expression(kKinds[pass]);
}

}  // namespace

ControlFlowRows extract_control_flow(const python_parser::Module& module, const positions::LineIndex& index,
                                     std::string_view source) {
  ControlFlowRows rows;
  std::vector<const pp::Stmt*> definitions;
  // Only top-level function and class definitions are passed on to the test-conditional rows.
  for (const pp::Stmt* statement : module.body) {
    if (statement->is<pp::FunctionDef>() || statement->is<pp::ClassDef>()) definitions.push_back(statement);
  }
  const NodeList nodes = breadth_first_from(ShapeNode::module(&module));
  // function_positions yields indices into nodes, so each position picks a function node from the
  // same walk.
  for (std::uint32_t position : function_positions(nodes)) {
    const ShapeNode& node = nodes[position];
    function_conditionals(*node.as_statement()->as<pp::FunctionDef>(), node, index, source,
                          rows.function_conditionals);
  }
  // Four passes group complex comprehensions by kind (list, set, dict, then generator), each group
  // in breadth-first order rather than in plain source order.
  for (int pass = 0; pass < 4; ++pass) {
    for (const ShapeNode& node : nodes) {
      if (in_pass(node, pass) && is_complex_comprehension(node)) {
        rows.complex_comprehensions.push_back(start_of(node, index, source));
      }
    }
  }
  rows.test_conditionals = test_conditional_rows(definitions, index, source);
  return rows;
}

}  // namespace vorlen::facts
