// Classifications shared by the declaration extractors.
#include "facts/facts/helpers/declarations.hpp"

#include <string_view>

#include "facts/facts/helpers/naming.hpp"

namespace vorlen::facts {

// The match is a plain suffix test on the whole name, so `dataclass`, `dataclasses.dataclass` and
// a name like `mydataclass` all qualify; the decorator expression itself is returned, call or not.
const pp::Expr* dataclass_decorator(const pp::ClassDef& definition) {
  constexpr std::string_view suffix = "dataclass";
  for (const pp::Expr* decorator : definition.decorator_list) {
    const std::string name = decorator_name(*decorator);
    if (name.size() >= suffix.size() && std::string_view(name).substr(name.size() - suffix.size()) == suffix) {
      return decorator;
    }
  }
  return nullptr;
}

bool is_string_statement(const pp::Stmt& statement) {
  if (statement.kind != pp::StmtKind::Expr) return false;
  const pp::Expr* value = statement.as<pp::ExprStmt>()->value;
  // Bytes literals have a different value kind and fail here.
  return value->kind == pp::ExprKind::Constant && value->as<pp::Constant>()->value_kind == pp::ConstantKind::Str;
}

std::vector<std::string> base_name_list(const pp::ClassDef& definition) {
  std::vector<std::string> names;
  for (const pp::Expr* base : definition.bases) {
    const auto name = subscript_base_name(*base);
    // Bases for which subscript_base_name gives nothing are dropped, so positions need not match
    // definition.bases.
    if (name) names.emplace_back(*name);
  }
  return names;
}

std::vector<std::string> decorator_name_list(const pp::List<pp::Expr*>& decorators) {
  std::vector<std::string> names;
  for (const pp::Expr* decorator : decorators) {
    std::string name = decorator_name(*decorator);
    // Decorators whose name comes back empty are dropped.
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace vorlen::facts
