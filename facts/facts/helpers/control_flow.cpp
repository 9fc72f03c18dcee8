// Conditional constructs, comprehension shapes and test conditionals.
#include "facts/facts/helpers/control_flow.hpp"

#include <algorithm>

namespace vorlen::facts {
namespace {

// Gives the `for` clause list of a comprehension or generator argument, or null for every other
// node; a non-null result is what is_comprehension_node tests.
const pp::List<pp::Comprehension*>* clauses_of(const ShapeNode& node) {
  // A generator argument node carries its clauses directly.
  if (node.variant == ShapeVariant::GeneratorArgument) return &node.as_generator()->generators;
  if (node.variant != ShapeVariant::Expression) return nullptr;
  const pp::Expr* expression = node.as_expression();
  switch (expression->kind) {
    case pp::ExprKind::ListComp: return &expression->as<pp::ListComp>()->generators;
    case pp::ExprKind::SetComp: return &expression->as<pp::SetComp>()->generators;
    case pp::ExprKind::DictComp: return &expression->as<pp::DictComp>()->generators;
    case pp::ExprKind::GeneratorExp: return &expression->as<pp::GeneratorExp>()->generators;
    default: return nullptr;
  }
}

bool has_condition(const pp::List<pp::Comprehension*>& clauses) {
  return std::any_of(clauses.begin(), clauses.end(), [](const pp::Comprehension* clause) { return !clause->ifs.empty(); });
}

std::uint32_t narrow(std::uint64_t offset) { return static_cast<std::uint32_t>(offset); }

}  // namespace

bool is_comprehension_node(const ShapeNode& node) { return clauses_of(node) != nullptr; }

bool is_complex_comprehension(const ShapeNode& node) {
  const auto* clauses = clauses_of(node);
  // `[x for a in b for x in a]` has two clauses and is complex without any search.
  if (clauses != nullptr && clauses->size() > 1) return true;
  NodeList direct;
  // Only nodes strictly below are searched, so a comprehension never counts as nested within
  // itself; `[y for y in [z for z in w]]` is complex because of the inner ListComp.
  children(node, direct);
  for (const ShapeNode& child : direct) {
    for (const ShapeNode& below : breadth_first_from(child)) {
      if (is_comprehension_node(below)) return true;
    }
  }
  return false;
}

FunctionConditionalRow conditional_row(std::string_view function_name, const std::vector<std::string>& decorators,
                                       const ShapeNode& node, const positions::LineIndex& index,
                                       std::string_view source) {
  FunctionConditionalRow row{std::string(function_name), decorators, {1, 0, 0, 1, 0, 0}};
  const auto range = byte_range(node, source);
  if (!range) return row;
  const auto [start_line, start_column] = index.locate(range->first);
  const auto [end_line, end_column] = index.locate(range->second);
  // Byte offsets are narrowed to 32 bits for the row; lines and columns come from the line index.
  row.range = {start_line, start_column, narrow(range->first), end_line, end_column, narrow(range->second)};
  return row;
}

std::vector<SourcePoint> test_conditional_rows(std::span<const pp::Stmt* const> statements,
                                               const positions::LineIndex& index, std::string_view source) {
  std::vector<SourcePoint> locations;
  for (const pp::Stmt* statement : statements) {
    const pp::List<pp::Stmt*>* body = nullptr;
    // Only FunctionDef and ClassDef statements contribute; each of their body statements is walked
    // breadth-first with everything nested in it.
    if (statement->is<pp::FunctionDef>()) {
      body = &statement->as<pp::FunctionDef>()->body;
    } else if (statement->is<pp::ClassDef>()) {
      body = &statement->as<pp::ClassDef>()->body;
    } else {
      continue;
    }
    for (const pp::Stmt* inner : *body) {
      for (const ShapeNode& node : breadth_first_from(ShapeNode::statement(inner))) {
        const bool branch = node.is_statement(pp::StmtKind::If) || node.is_statement(pp::StmtKind::Match) ||
                            node.variant == ShapeVariant::ElifTail || node.is_expression(pp::ExprKind::IfExp);
        if (branch) {
          locations.push_back(start_of(node, index, source));
        } else if (const auto* clauses = clauses_of(node)) {
          // A comprehension counts only when some clause filters with `if` and it is not complex;
          // `[x for x in y if x]` counts, one with a nested comprehension does not.
          if (has_condition(*clauses) && !is_complex_comprehension(node)) {
            locations.push_back(start_of(node, index, source));
          }
        }
      }
    }
  }
  // Sorting and removing equal points leaves one location per start, e.g. `[x for x in y if x] if
  // c else d` gives one point for the IfExp and the ListComp that both start at `[`.
  std::sort(locations.begin(), locations.end());
  locations.erase(std::unique(locations.begin(), locations.end()), locations.end());
  return locations;
}

}  // namespace vorlen::facts
