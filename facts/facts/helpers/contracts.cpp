// Categories of return annotations and the search for returns and yields.
#include "facts/facts/helpers/contracts.hpp"

#include <array>
#include <string_view>

#include "facts/facts/helpers/annotation_display.hpp"
#include "facts/parsing/main/parse_expression_strict.hpp"

namespace vorlen::facts {
namespace {

using pp::ExprKind;

// Serves as both the category and the display text when a definition has no return annotation.
constexpr const char* kMissing = "missing";
constexpr const char* kOther = "other";

struct CategoryName {
  std::string_view name;
  const char* category;
};

// Looked up by exact name in a linear scan; None, NoReturn and Never all fall into the one "none"
// category.
constexpr std::array<CategoryName, 10> kCategories = {{
    {"None", "none"},
    {"NoReturn", "none"},
    {"Never", "none"},
    {"bool", "bool"},
    {"TypeGuard", "type-guard"},
    {"TypeIs", "type-is"},
    {"Iterator", "iterator"},
    {"Generator", "generator"},
    {"AsyncIterator", "async-iterator"},
    {"AsyncGenerator", "async-generator"},
}};

bool is_constant(const pp::Expr& expression, pp::ConstantKind kind) {
  return expression.kind == ExprKind::Constant && expression.as<pp::Constant>()->value_kind == kind;
}

}  // namespace

const char* expression_category(const pp::Expr& annotation) {
  // Checked first because a None constant has no name to look up, so `-> None` gives "none".
  if (is_constant(annotation, pp::ConstantKind::None)) return "none";
  const pp::Expr* subject = &annotation;
  // Only one subscript level is opened: `Generator[int, None, None]` looks up "Generator", but
  // `Optional[Iterator[int]]` looks up "Optional" and gives "other".
  if (subject->kind == ExprKind::Subscript) subject = subject->as<pp::Subscript>()->value;
  std::string_view name;
  if (subject->kind == ExprKind::Attribute) {
    // For an attribute only its last part counts, so `typing.Iterator` and
    // `collections.abc.Iterator` both look up "Iterator".
    name = subject->as<pp::Attribute>()->attr.name;
  } else if (subject->kind == ExprKind::Name) {
    name = subject->as<pp::Name>()->id;
  } else {
    return kOther;
  }
  for (const CategoryName& entry : kCategories) {
    if (entry.name == name) return entry.category;
  }
  return kOther;
}

std::pair<const char*, std::optional<std::string>> annotation_category(const pp::Expr* annotation,
                                                                       std::uint8_t major, std::uint8_t minor) {
  if (annotation == nullptr) return {kMissing, std::string(kMissing)};
  if (is_constant(*annotation, pp::ConstantKind::Str)) {
    const std::string_view value = annotation->as<pp::Constant>()->text;
    // A string that fails to parse for the given version keeps its raw text but is categorised
    // "other"; the string `"Iterator[int]"` gives "iterator" with text `Iterator[int]`.
    const auto parsed = parsing::parse_expression_strict(value, major, minor);
    const char* category = parsed ? expression_category(parsed->expression()) : kOther;
    return {category, std::string(value)};
  }
  return {expression_category(*annotation), render(*annotation, 0)};
}

ReturnShape return_shape(const ShapeNode& node) {
  ReturnShape shape;
  NodeList stack{node};
  NodeList children_of;
  // Stops early once both a qualifying return and a yield are found, since nothing later can
  // change either field.
  while (!stack.empty() && !(shape.range && shape.yields)) {
    const ShapeNode current = stack.back();
    stack.pop_back();
    if (current.variant == ShapeVariant::Statement) {
      const pp::Stmt& statement = *current.as_statement();
      switch (statement.kind) {
        case pp::StmtKind::FunctionDef:
        case pp::StmtKind::AsyncFunctionDef:
        // Nested scopes own their returns and yields, so they are skipped whole.
        case pp::StmtKind::ClassDef: continue;
        case pp::StmtKind::Return: {
          const pp::Expr* value = statement.as<pp::Return>()->value;
          // Only the first return with a value other than the literal None is kept; `continue`
          // also means the returned expression is never searched.
          if (!shape.range && value != nullptr && !is_constant(*value, pp::ConstantKind::None)) {
            shape.range = statement.range;
          }
          continue;
        }
        default: break;
      }
    } else if (current.variant == ShapeVariant::Expression) {
      switch (current.as_expression()->kind) {
        case ExprKind::Yield:
        // Yield and yield-from set the flag without their operands being searched.
        case ExprKind::YieldFrom: shape.yields = true; continue;
        case ExprKind::Lambda: continue;
        default: break;
      }
    }
    children_of.clear();
    children(current, children_of);
    // Children are pushed in reverse so that the first child is popped next, giving depth-first
    // child order.
    stack.insert(stack.end(), children_of.rbegin(), children_of.rend());
  }
  return shape;
}

}  // namespace vorlen::facts
