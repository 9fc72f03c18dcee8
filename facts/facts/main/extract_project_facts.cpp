// Project functions and their promised results.
#include "facts/facts/main/extract_project_facts.hpp"

#include <string_view>

namespace vorlen::facts {
namespace {

namespace pp = ::vorlen::python_parser;

// Compares the whole text exactly, so a dotted spelling matches only after the caller has cut it
// down to its last part.
bool names_no_result(std::string_view name) { return name == "None" || name == "NoReturn" || name == "Never"; }

}  // namespace

// A missing annotation means no result. Names and attributes are judged by their last identifier,
// so typing.NoReturn is false just like NoReturn. A literal None is false and any other non-string
// constant is true. A string annotation uses the text after its last dot, so "typing.Never"
// becomes Never and gives false, while "int" gives true. Any other expression, such as the
// subscript Optional[int], gives true.
bool project_function_meaningful_result(const pp::FunctionDef& definition) {
  const pp::Expr* annotation = definition.returns;
  if (annotation == nullptr) return false;
  switch (annotation->kind) {
    case pp::ExprKind::Name: return !names_no_result(annotation->as<pp::Name>()->id);
    case pp::ExprKind::Attribute: return !names_no_result(annotation->as<pp::Attribute>()->attr.name);
    case pp::ExprKind::Constant: {
      const auto* literal = annotation->as<pp::Constant>();
      if (literal->value_kind == pp::ConstantKind::None) return false;
      if (literal->value_kind != pp::ConstantKind::Str) return true;
      const std::size_t dot = literal->text.rfind('.');
      return !names_no_result(dot == std::string_view::npos ? literal->text : literal->text.substr(dot + 1));
    }
    default: return true;
  }
}

// Only direct statements of module.body are checked, so methods and nested definitions get no row.
// Rows follow source order.
std::vector<ProjectFunctionRow> extract_project_facts(const pp::Module& module) {
  std::vector<ProjectFunctionRow> rows;
  for (const pp::Stmt* statement : module.body) {
    if (!statement->is<pp::FunctionDef>()) continue;
    const auto* definition = statement->as<pp::FunctionDef>();
    rows.push_back(ProjectFunctionRow{std::string(definition->name.name), project_function_meaningful_result(*definition)});
  }
  return rows;
}

}  // namespace vorlen::facts
