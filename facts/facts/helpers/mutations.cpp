// Mutation sites and their root names.
#include "facts/facts/helpers/mutations.hpp"

#include <array>

namespace vorlen::facts {
namespace {

// A bare Name target only rebinds a name and changes no object, so it gives no root. `x.a = 1` or
// `x[0] += 1` gives `x`, while `f().a = 1` gives nothing because its chain does not end at a Name.
void push_target_root(const pp::Expr* target, std::vector<std::string_view>& roots) {
  if (target->kind == pp::ExprKind::Name) return;
  if (const auto root = attribute_root_name(*target)) roots.push_back(*root);
}

}  // namespace

// Only the attribute's name is compared, whatever the object is, so `s.add(1)` and
// `cache.update(d)` both count.
bool is_mutator_call(const pp::Call& call) {
  static constexpr std::array<std::string_view, 9> kMutators = {
      "add", "pop", "clear", "append", "extend", "insert", "remove", "update", "setdefault"};
  if (call.func->kind != pp::ExprKind::Attribute) return false;
  const std::string_view method = call.func->as<pp::Attribute>()->attr.name;
  for (std::string_view mutator : kMutators) {
    if (method == mutator) return true;
  }
  return false;
}

// For `a.b[0].c` the loop steps through c, [0] and b down to `a`, which is returned. A plain Name
// returns itself.
std::optional<std::string_view> attribute_root_name(const pp::Expr& expression) {
  const pp::Expr* current = &expression;
  for (;;) {
    if (current->kind == pp::ExprKind::Attribute) {
      current = current->as<pp::Attribute>()->value;
    } else if (current->kind == pp::ExprKind::Subscript) {
      current = current->as<pp::Subscript>()->value;
    } else {
      break;
    }
  }
  if (current->kind == pp::ExprKind::Name) return current->as<pp::Name>()->id;
  return std::nullopt;
}

// Each Assign target contributes on its own, so `a.x = b[0] = 1` gives a, then b. Any other
// statement or expression gives an empty list.
std::vector<std::string_view> mutation_roots(const ShapeNode& node) {
  std::vector<std::string_view> roots;
  if (node.is_expression(pp::ExprKind::Call)) {
    const auto* call = node.as_expression()->as<pp::Call>();
    if (is_mutator_call(*call)) {
      // The cast to Attribute holds because is_mutator_call accepts only Attribute callees.
      // `self.items.append(x)` gives `self`.
      if (const auto root = attribute_root_name(*call->func->as<pp::Attribute>()->value)) roots.push_back(*root);
    }
    return roots;
  }
  if (node.variant != ShapeVariant::Statement) return roots;
  const pp::Stmt* statement = node.as_statement();
  switch (statement->kind) {
    case pp::StmtKind::Assign:
      for (const pp::Expr* target : statement->as<pp::Assign>()->targets) push_target_root(target, roots);
      break;
    case pp::StmtKind::AugAssign: push_target_root(statement->as<pp::AugAssign>()->target, roots); break;
    case pp::StmtKind::AnnAssign: push_target_root(statement->as<pp::AnnAssign>()->target, roots); break;
    default: break;
  }
  return roots;
}

}  // namespace vorlen::facts
