// Dataclasses: classes directly in the module body with a decorator named
// like `dataclass`, their annotated fields and whether they are frozen.
#include "facts/facts/main/dataclass_rows.hpp"

#include "facts/facts/helpers/declarations.hpp"
#include "facts/facts/helpers/naming.hpp"
#include "facts/facts/helpers/traversal.hpp"

namespace vorlen::facts {
namespace {

// The literal True or False of the first `frozen=` keyword of a decorator
// call; false in every other case.
bool frozen_keyword(const pp::Expr& decorator) {
  if (decorator.kind != pp::ExprKind::Call) return false;
  for (const pp::Keyword* keyword : decorator.as<pp::Call>()->keywords) {
    if (!keyword->arg.present() || keyword->arg.name != "frozen") continue;
    const pp::Expr* value = keyword->value;
    return value->kind == pp::ExprKind::Constant && value->as<pp::Constant>()->value_kind == pp::ConstantKind::True;
  }
  return false;
}

}  // namespace

std::vector<DataclassRow> dataclass_rows(const python_parser::Module& module, const positions::LineIndex& index,
                                         std::string_view source) {
  std::vector<DataclassRow> rows;
  for (const pp::Stmt* statement : module.body) {
    if (statement->kind != pp::StmtKind::ClassDef) continue;
    const auto* definition = statement->as<pp::ClassDef>();
    const pp::Expr* decorator = dataclass_decorator(*definition);
    if (decorator == nullptr) continue;
    DataclassRow row;
    row.name = std::string(definition->name.name);
    row.location = start_of(ShapeNode::statement(statement), index, source);
    for (const pp::Stmt* member : definition->body) {
      if (member->kind != pp::StmtKind::AnnAssign) continue;
      const pp::Expr* target = member->as<pp::AnnAssign>()->target;
      if (target->kind == pp::ExprKind::Name) row.field_names.emplace_back(target->as<pp::Name>()->id);
    }
    row.frozen = frozen_keyword(*decorator);
    // The callee of a decorator call is named as the decorator itself is,
    // since decorator names see through calls.
    const pp::Expr& callee = decorator->kind == pp::ExprKind::Call ? *decorator->as<pp::Call>()->func : *decorator;
    row.is_bare_dataclass_name = decorator_name(callee) == "dataclass";
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vorlen::facts
