// Multi-line docstrings, generic raises, asserts, swallowed broad excepts and literals in comparisons.
#include "facts/facts/main/hygiene_rows.hpp"

#include <algorithm>
#include <array>

#include "facts/facts/helpers/hygiene_checks.hpp"

namespace vorlen::facts {
namespace {

// Each name is compared by exact text with the name that leftmost_base_name gives for the raised
// expression.
constexpr std::array<std::string_view, 7> kGenericExceptions = {
    "KeyError", "Exception", "TypeError", "ValueError", "RuntimeError", "NotImplementedError", "AssertionError",
};

// A docstring is the first statement only when that statement is an expression statement holding a
// string constant.
const pp::Constant* docstring_of(const pp::List<pp::Stmt*>& body) {
  if (body.empty() || body[0]->kind != pp::StmtKind::Expr) return nullptr;
  const pp::Expr* value = body[0]->as<pp::ExprStmt>()->value;
  if (value->kind != pp::ExprKind::Constant) return nullptr;
  const auto* literal = value->as<pp::Constant>();
  return literal->value_kind == pp::ConstantKind::Str ? literal : nullptr;
}

// Only `{}` and `()` count; an empty list or set does not.
bool is_empty_display(const pp::Expr& value) {
  if (value.kind == pp::ExprKind::Dict) return value.as<pp::Dict>()->keys.empty();
  if (value.kind == pp::ExprKind::Tuple) return value.as<pp::Tuple>()->elts.empty();
  return false;
}

// Discarding means `continue`, `return None`, `return False`, `return {}` or `return ()`. A bare
// `return` and `return 0` do not count.
bool discards_the_error(const pp::Stmt& statement) {
  if (statement.kind == pp::StmtKind::Continue) return true;
  if (statement.kind != pp::StmtKind::Return) return false;
  const pp::Expr* value = statement.as<pp::Return>()->value;
  if (value == nullptr) return false;
  if (value->kind == pp::ExprKind::Constant) {
    const pp::ConstantKind kind = value->as<pp::Constant>()->value_kind;
    return kind == pp::ConstantKind::None || kind == pp::ConstantKind::False;
  }
  return is_empty_display(*value);
}

// Counts only `except Exception:` with no `as` name and a body of exactly one discarding
// statement. `except Exception as e: return None`, a tuple of types and a dotted name all fail.
bool is_swallowed_broad_except(const pp::ExceptHandler& handler) {
  if (handler.name.present() || handler.type == nullptr) return false;
  if (handler.type->kind != pp::ExprKind::Name || handler.type->as<pp::Name>()->id != "Exception") return false;
  return handler.body.size() == 1 && discards_the_error(*handler.body[0]);
}

}  // namespace

HygieneRows hygiene_rows(const pp::Module& module, const positions::LineIndex& index, std::string_view source) {
  HygieneRows rows;
  // A plain breadth-first list is enough here, because no check needs parent links.
  const NodeList nodes = breadth_first_from(ShapeNode::module(&module));

  // Docstrings: the module's, then those of plain functions, async functions and classes,
  // each kind in breadth-first order.
  const auto check_docstring = [&](const pp::List<pp::Stmt*>& body) {
    const pp::Constant* literal = docstring_of(body);
    if (literal == nullptr) return;
    const pp::Stmt* statement = body[0];
    // Offsets are clamped to the source length so locate is never given a position past the end.
    const std::uint64_t length = source.size();
    const auto start_line = index.locate(std::min<std::uint64_t>(statement->range.start, length)).first;
    const auto end_line = index.locate(std::min<std::uint64_t>(statement->range.end, length)).first;
    // The docstring is reported when the statement spans lines or when its decoded text holds a
    // newline, such as a one-line literal that contains \n.
    if (start_line < end_line || literal->text.find('\n') != std::string_view::npos) {
      rows.multi_line_docstrings.push_back(start_of(ShapeNode::statement(statement), index, source));
    }
  };
  check_docstring(module.body);
  // Kinds form the outer loop, so the full list is scanned three times and the rows are grouped by
  // kind.
  for (const pp::StmtKind kind : {pp::StmtKind::FunctionDef, pp::StmtKind::AsyncFunctionDef, pp::StmtKind::ClassDef}) {
    for (const ShapeNode& node : nodes) {
      if (!node.is_statement(kind)) continue;
      const pp::Stmt* statement = node.as_statement();
      // Async definitions are read through the FunctionDef layout.
      check_docstring(kind == pp::StmtKind::ClassDef ? statement->as<pp::ClassDef>()->body
                                                     : statement->as<pp::FunctionDef>()->body);
    }
  }

  for (const ShapeNode& node : nodes) {
    if (node.is_statement(pp::StmtKind::Raise)) {
      const pp::Expr* exception = node.as_statement()->as<pp::Raise>()->exc;
      // A bare `raise` has no expression and is never reported.
      if (exception == nullptr) continue;
      const auto name = leftmost_base_name(*exception);
      if (name && std::find(kGenericExceptions.begin(), kGenericExceptions.end(), *name) != kGenericExceptions.end()) {
        rows.generic_exception_raises.push_back(start_of(node, index, source));
      }
    } else if (node.is_statement(pp::StmtKind::Assert)) {
      rows.assert_statements.push_back(start_of(node, index, source));
    } else if (node.variant == ShapeVariant::ExceptHandler && is_swallowed_broad_except(*node.as_handler())) {
      rows.swallowed_broad_excepts.push_back(start_of(node, index, source));
    }
  }

  // Runs over the same list twice, first with the flag true and then false, so the rows it appends
  // keep that order.
  collect_decisions(nodes, index, source, true, rows);
  collect_decisions(nodes, index, source, false, rows);
  return rows;
}

}  // namespace vorlen::facts
