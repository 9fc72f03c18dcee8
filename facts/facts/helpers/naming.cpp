// Naming predicates. Attribute chains are followed with loops, never recursion.
#include "facts/facts/helpers/naming.hpp"

#include <array>

namespace vorlen::facts {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Matches on the suffix of the dotted decorator name, so `dataclass`, `dataclasses.dataclass` and
// `dataclass(frozen=True)` all count, as does any longer name ending in those letters.
bool has_dataclass_decorator(const pp::ClassDef& definition) {
  for (const pp::Expr* decorator : definition.decorator_list) {
    if (ends_with(decorator_name(*decorator), "dataclass")) return true;
  }
  return false;
}

// Goes through subscript_base_name, so `pydantic.BaseModel` and `BaseModel[T]` both match
// `BaseModel` by their last part.
bool has_base_named(const pp::ClassDef& definition, std::string_view name) {
  for (const pp::Expr* base : definition.bases) {
    const auto base_name = subscript_base_name(*base);
    if (base_name && *base_name == name) return true;
  }
  return false;
}

}  // namespace

// Attributes are collected outermost first and joined in reverse. For `a.b(1)(2)` the calls are
// stripped to `a.b`, attributes is [b] and base is a, which gives "a.b". When the chain ends at
// something other than a Name, base stays empty and the leading dot is skipped because name is
// still empty.
std::string decorator_name(const pp::Expr& decorator) {
  std::vector<std::string_view> attributes;  // outermost first
  std::string_view base;
  const pp::Expr* current = &decorator;
  for (;;) {
    while (current->kind == pp::ExprKind::Call) current = current->as<pp::Call>()->func;
    if (current->kind == pp::ExprKind::Name) {
      base = current->as<pp::Name>()->id;
      break;
    }
    // A Subscript or any other node ends the walk with an empty base, which is how `x[0].setter`
    // becomes "setter".
    if (current->kind != pp::ExprKind::Attribute) break;
    const auto* attribute = current->as<pp::Attribute>();
    attributes.push_back(attribute->attr.name);
    current = attribute->value;
  }
  std::string name(base);
  for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
    if (!name.empty()) name += '.';
    name += *it;
  }
  return name;
}

// Only Subscript layers are stripped. An Attribute gives just its last name, and a Call gives
// nothing.
std::optional<std::string_view> subscript_base_name(const pp::Expr& expression) {
  const pp::Expr* current = &expression;
  while (current->kind == pp::ExprKind::Subscript) current = current->as<pp::Subscript>()->value;
  if (current->kind == pp::ExprKind::Name) return current->as<pp::Name>()->id;
  if (current->kind == pp::ExprKind::Attribute) return current->as<pp::Attribute>()->attr.name;
  return std::nullopt;
}

// Tuple, attribute and subscript targets are skipped, so `a, b = ...` and `self.x = ...` give no
// names.
std::vector<std::string_view> assignment_target_names(const pp::Stmt& statement) {
  std::vector<std::string_view> names;
  if (statement.kind == pp::StmtKind::Assign) {
    for (const pp::Expr* target : statement.as<pp::Assign>()->targets) {
      if (target->kind == pp::ExprKind::Name) names.push_back(target->as<pp::Name>()->id);
    }
  } else if (statement.kind == pp::StmtKind::AnnAssign) {
    const pp::Expr* target = statement.as<pp::AnnAssign>()->target;
    if (target->kind == pp::ExprKind::Name) names.push_back(target->as<pp::Name>()->id);
  }
  return names;
}

// Dataclasses and BaseModel subclasses are ruled out first, so a dataclass that also derives from
// Enum is not a type class.
bool is_type_class(const pp::ClassDef& definition) {
  if (has_dataclass_decorator(definition)) return false;
  if (has_base_named(definition, "BaseModel")) return false;
  static constexpr std::array<std::string_view, 8> kTypeBases = {
      "Enum", "Flag", "IntEnum", "StrEnum", "IntFlag", "Protocol", "TypedDict", "NamedTuple"};
  for (const pp::Expr* base : definition.bases) {
    const auto name = subscript_base_name(*base);
    if (!name) continue;
    for (std::string_view type_base : kTypeBases) {
      if (*name == type_base) return true;
    }
  }
  return false;
}

// A leading underscore always excludes the class. Otherwise a dataclass decorator or a BaseModel
// base is enough.
bool is_model_class(const pp::ClassDef& definition) {
  if (starts_with(definition.name.name, "_")) return false;
  if (has_dataclass_decorator(definition)) return true;
  return has_base_named(definition, "BaseModel");
}

// Either the class's own name or any base name may end in Error or Exception, so both `class
// Foo(ValueError)` and `class MyError:` count.
bool is_exception_class(const pp::ClassDef& definition) {
  const auto exceptional = [](std::string_view name) { return ends_with(name, "Error") || ends_with(name, "Exception"); };
  if (exceptional(definition.name.name)) return true;
  for (const pp::Expr* base : definition.bases) {
    const auto name = subscript_base_name(*base);
    if (name && exceptional(*name)) return true;
  }
  return false;
}

// Two spellings are accepted: `X: TypeAlias = ...` (also `typing.TypeAlias`, through its last
// part) and the `type X = ...` statement. A leading underscore makes either one non-public.
bool is_public_type_alias(const pp::Stmt& statement) {
  if (statement.kind == pp::StmtKind::AnnAssign) {
    const auto* assign = statement.as<pp::AnnAssign>();
    if (assign->target->kind != pp::ExprKind::Name) return false;
    if (starts_with(assign->target->as<pp::Name>()->id, "_")) return false;
    const auto base = subscript_base_name(*assign->annotation);
    return base && *base == "TypeAlias";
  }
  if (statement.kind == pp::StmtKind::TypeAlias) {
    const pp::Expr* name = statement.as<pp::TypeAlias>()->name;
    return name->kind == pp::ExprKind::Name && !starts_with(name->as<pp::Name>()->id, "_");
  }
  return false;
}

bool is_nonexecuting_guard(const pp::Expr& test) {
  // Only the bare Name counts, so an attribute form such as `typing.TYPE_CHECKING` is not
  // recognised.
  if (test.kind == pp::ExprKind::Name) return test.as<pp::Name>()->id == "TYPE_CHECKING";
  if (test.kind != pp::ExprKind::Compare) return false;
  const auto* compare = test.as<pp::Compare>();
  if (compare->ops.size() != 1 || compare->ops[0] != pp::CompareOperator::Eq) return false;
  if (compare->left->kind != pp::ExprKind::Name || compare->left->as<pp::Name>()->id != "__name__") return false;
  // With exactly one operator, the first comparator is the whole right-hand side.
  const pp::Expr* right = compare->comparators[0];
  if (right->kind != pp::ExprKind::Constant) return false;
  const auto* constant = right->as<pp::Constant>();
  return constant->value_kind == pp::ConstantKind::Str && constant->text == "__main__";
}

bool is_rule_decorated_function(const pp::Stmt& statement) {
  if (!statement.is<pp::FunctionDef>()) return false;
  for (const pp::Expr* decorator : statement.as<pp::FunctionDef>()->decorator_list) {
    const std::string name = decorator_name(*decorator);
    const auto dot = name.rfind('.');
    // Keeps the part after the last dot, so `rule`, `x.rule` and `x.rule(...)` match, but `rules`
    // does not.
    const std::string_view last = dot == std::string::npos ? std::string_view(name) : std::string_view(name).substr(dot + 1);
    if (last == "rule") return true;
  }
  return false;
}

}  // namespace vorlen::facts
