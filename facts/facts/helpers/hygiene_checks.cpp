// Hygiene checks. Expression chains and nested displays are followed with loops and an
// explicit stack, never recursion.
#include "facts/facts/helpers/hygiene_checks.hpp"

namespace vorlen::facts {
namespace {

bool is_string_literal(const pp::Expr& expression) {
  return expression.kind == pp::ExprKind::Constant &&
         expression.as<pp::Constant>()->value_kind == pp::ConstantKind::Str;
}

bool is_number_literal(const pp::Expr& expression) {
  if (expression.kind != pp::ExprKind::Constant) return false;
  switch (expression.as<pp::Constant>()->value_kind) {
    case pp::ConstantKind::Int:
    // Big integers count as numbers here but, being too large for an int value, are never exempt.
    case pp::ConstantKind::BigInt:
    case pp::ConstantKind::Float:
    case pp::ConstantKind::Complex: return true;
    default: return false;
  }
}

// 0, 1 and -1 as integers, floats (negative zero included) or complex numbers without an
// imaginary part. A literal's own value is never negative, so its minus sign cannot
// change the answer; an imaginary literal's real part is always zero.
bool is_exempt(const pp::Constant& literal) {
  switch (literal.value_kind) {
    // With no negative value possible, this admits exactly 0 and 1.
    case pp::ConstantKind::Int: return literal.int_value <= 1;
    case pp::ConstantKind::Float: return literal.float_value == 0.0 || literal.float_value == 1.0;
    // Here float_value is the imaginary part, so `0j` is exempt and `1j` is not.
    case pp::ConstantKind::Complex: return literal.float_value == 0.0;
    default: return false;  // too large for 64 bits
  }
}

bool is_main_guard(const pp::Compare& comparison) {
  // Only a single `==` with `__name__` on the left matches; `"__main__" == __name__` or a chained
  // comparison is not a guard.
  if (comparison.ops.size() != 1 || comparison.ops[0] != pp::CompareOperator::Eq) return false;
  if (comparison.left->kind != pp::ExprKind::Name || comparison.left->as<pp::Name>()->id != "__name__") return false;
  const pp::Expr* right = comparison.comparators[0];
  return is_string_literal(*right) && right->as<pp::Constant>()->text == "__main__";
}

const pp::Expr* open_frozensets(const pp::Expr* expression) {
  // Unwraps nested `frozenset(x)` calls with one positional argument and no keywords;
  // `frozenset(frozenset({1, 2}))` gives the set display, while `frozenset(a, b)` stops at the
  // call.
  while (expression->kind == pp::ExprKind::Call) {
    const auto* call = expression->as<pp::Call>();
    if (call->func->kind != pp::ExprKind::Name || call->func->as<pp::Name>()->id != "frozenset") break;
    if (call->args.size() != 1 || !call->keywords.empty()) break;
    expression = call->args[0];
  }
  return expression;
}

// Set, list and tuple displays are opened; a dict display is not.
const pp::List<pp::Expr*>* display_elements(const pp::Expr& expression) {
  switch (expression.kind) {
    case pp::ExprKind::Set: return &expression.as<pp::Set>()->elts;
    case pp::ExprKind::List: return &expression.as<pp::ListExpr>()->elts;
    case pp::ExprKind::Tuple: return &expression.as<pp::Tuple>()->elts;
    default: return nullptr;
  }
}

}  // namespace

std::optional<std::string_view> leftmost_base_name(const pp::Expr& expression) {
  const pp::Expr* current = &expression;
  for (;;) {
    // Walks left through attribute values and callees; a Subscript or any other kind on the way
    // ends the search with nothing.
    switch (current->kind) {
      case pp::ExprKind::Name: return current->as<pp::Name>()->id;
      case pp::ExprKind::Attribute: current = current->as<pp::Attribute>()->value; break;
      case pp::ExprKind::Call: current = current->as<pp::Call>()->func; break;
      default: return std::nullopt;
    }
  }
}

std::vector<const pp::Expr*> decision_literal_nodes(const pp::Expr& expression) {
  std::vector<const pp::Expr*> found;
  std::vector<const pp::Expr*> pending{&expression};
  while (!pending.empty()) {
    // Frozenset calls are opened on every popped item, so they are unwrapped at any nesting depth.
    const pp::Expr* current = open_frozensets(pending.back());
    pending.pop_back();
    // Every UnaryOp is kept, whatever its operator, and collect_decisions filters to negated
    // numbers; names and other kinds are dropped.
    if (current->kind == pp::ExprKind::UnaryOp || current->kind == pp::ExprKind::Constant) {
      found.push_back(current);
    } else if (const auto* elements = display_elements(*current)) {
      // Elements are pushed last to first so they pop in order: `x in (1, (2, -3))` yields 1, 2
      // and the `-3` UnaryOp.
      for (std::size_t i = elements->size(); i > 0; --i) pending.push_back((*elements)[i - 1]);
    }
  }
  return found;
}

void collect_decisions(const NodeList& nodes, const positions::LineIndex& index, std::string_view source,
                       bool strings, HygieneRows& rows) {
  // One call fills only the list chosen by `strings`.
  std::vector<LocationRow>& out = strings ? rows.decision_string_literals : rows.decision_numbers;
  const auto report = [&](const pp::Expr* node) { out.push_back(start_of(ShapeNode::expression(node), index, source)); };
  for (const ShapeNode& node : nodes) {
    if (!node.is_expression(pp::ExprKind::Compare)) continue;
    const auto* comparison = node.as_expression()->as<pp::Compare>();
    // The `__name__ == "__main__"` guard is skipped only when looking for strings.
    if (strings && is_main_guard(*comparison)) continue;
    // Operand 0 is the left side, the rest are the comparators: `0 < x < 10` checks 0, x and 10,
    // reporting only 10 since 0 is exempt.
    for (std::size_t operand = 0; operand <= comparison->comparators.size(); ++operand) {
      const pp::Expr* expression = operand == 0 ? comparison->left : comparison->comparators[operand - 1];
      for (const pp::Expr* literal : decision_literal_nodes(*expression)) {
        if (strings) {
          if (is_string_literal(*literal)) report(literal);
        } else if (is_number_literal(*literal)) {
          if (!is_exempt(*literal->as<pp::Constant>())) report(literal);
        } else if (literal->kind == pp::ExprKind::UnaryOp) {
          const auto* unary = literal->as<pp::UnaryOp>();
          if (unary->op == pp::UnaryOperator::USub && is_number_literal(*unary->operand) &&
              !is_exempt(*unary->operand->as<pp::Constant>())) {
            report(literal);
          }
        }
      }
    }
  }
}

}  // namespace vorlen::facts
