// Reference summaries and assignment helpers; every chain is walked with a loop.
#include "facts/facts/helpers/rule_authoring/references.hpp"


#include "facts/facts/helpers/functions.hpp"

namespace vorlen::facts {

namespace {
// Only the outermost kind counts, so `a.b[0]` is "subscript".
const char* reference_kind(const pp::Expr& expression) {
  switch (expression.kind) {
    case pp::ExprKind::Name: return "name";
    case pp::ExprKind::Attribute: return "attribute";
    case pp::ExprKind::Subscript: return "subscript";
    default: return "other";
  }
}

// Copies the view so the row owns its text independently of the tree.
std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}
}  // namespace

std::optional<std::string> lenient_reference_name(const pp::Expr& expression) {
  return dotted_call_name(expression);
}

std::optional<std::string_view> reference_base_name(const pp::Expr& expression) {
  const pp::Expr* current = &expression;
  while (current->kind == pp::ExprKind::Subscript) current = current->as<pp::Subscript>()->value;
  if (current->kind == pp::ExprKind::Name) return current->as<pp::Name>()->id;
  if (current->kind == pp::ExprKind::Attribute) return current->as<pp::Attribute>()->attr.name;
  return std::nullopt;
}

std::vector<std::string> strict_reference_parts(const pp::Expr& expression) {
  std::vector<std::string_view> reversed;  // outermost attribute first
  const pp::Expr* current = &expression;
  // Each round strips subscripts, then takes one attribute name and moves to its receiver, until a
  // plain name ends the chain.
  for (;;) {
    while (current->kind == pp::ExprKind::Subscript) current = current->as<pp::Subscript>()->value;
    if (current->kind == pp::ExprKind::Attribute) {
      const auto* attribute = current->as<pp::Attribute>();
      reversed.push_back(attribute->attr.name);
      current = attribute->value;
      continue;
    }
    // A call, literal or any other root discards the parts gathered so far, so `f().b` gives an
    // empty list.
    if (current->kind != pp::ExprKind::Name) return {};
    reversed.push_back(current->as<pp::Name>()->id);
    break;
  }
  std::vector<std::string> parts;
  parts.reserve(reversed.size());
  // Reversed back so the root name comes first: `a[0].b.c` gives a, b, c.
  for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) parts.emplace_back(*it);
  return parts;
}

QualifiedReferenceRow qualified_reference(const pp::Expr& expression) {
  QualifiedReferenceRow row;
  row.kind = reference_kind(expression);
  row.lenient_name = lenient_reference_name(expression);
  row.base_name = owned(reference_base_name(expression));
  // Only attributes get a receiver: for `self.items.append` the base is "append" and the receiver
  // base is "items".
  if (expression.kind == pp::ExprKind::Attribute) {
    row.receiver_base_name = owned(reference_base_name(*expression.as<pp::Attribute>()->value));
  }
  row.strict_parts = strict_reference_parts(expression);
  return row;
}

std::optional<AssignmentParts> assignment_parts(const ShapeNode& node) {
  if (node.variant != ShapeVariant::Statement) return std::nullopt;
  const pp::Stmt* statement = node.as_statement();
  if (statement->kind == pp::StmtKind::Assign) {
    const auto* assign = statement->as<pp::Assign>();
    AssignmentParts parts;
    // `a = b = 1` yields both targets, leftmost first.
    parts.targets.assign(assign->targets.begin(), assign->targets.end());
    parts.value = assign->value;
    return parts;
  }
  if (statement->kind == pp::StmtKind::AnnAssign) {
    const auto* annotated = statement->as<pp::AnnAssign>();
    // The value stays null for a bare annotation such as `x: int`.
    return AssignmentParts{{annotated->target}, annotated->value};
  }
  return std::nullopt;
}

void stored_target_names(const pp::Expr& target, std::vector<std::string>& names) {
  std::vector<const pp::Expr*> pending{&target};  // next target on top
  while (!pending.empty()) {
    const pp::Expr* current = pending.back();
    pending.pop_back();
    while (current->kind == pp::ExprKind::Starred) current = current->as<pp::Starred>()->value;
    if (current->kind == pp::ExprKind::Name) {
      // Names in Load or Del context are skipped, so a del target yields nothing.
      if (current->ctx == pp::ExprContext::Store) names.emplace_back(current->as<pp::Name>()->id);
    } else if (current->kind == pp::ExprKind::Tuple || current->kind == pp::ExprKind::List) {
      const auto& elements = current->kind == pp::ExprKind::Tuple ? current->as<pp::Tuple>()->elts
                                                                   : current->as<pp::ListExpr>()->elts;
      // Elements are pushed last to first so the stack pops them in source order: `(a, (b, c)), d`
      // gives a, b, c, d.
      for (auto it = elements.end(); it != elements.begin();) pending.push_back(*--it);
    }
  }
}

}  // namespace vorlen::facts
