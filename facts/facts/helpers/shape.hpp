// The uniform view of syntax-tree nodes: CPython kind names and children in CPython field order.
#pragma once

#include <cstdint>
#include <vector>

#include "python_parser/tree.hpp"

namespace vorlen::facts {

namespace pp = ::vorlen::python_parser;

enum class ShapeVariant : std::uint8_t {
  Module,
  Statement,
  ElifTail,
  Expression,
  GeneratorArgument,
  Parameters,
  EmptyParameters,
  Parameter,
  Keyword,
  Comprehension,
  ExceptHandler,
  MatchCase,
  WithItem,
  Alias,
  Pattern,
  TypeParam,
  Interpolation,
  LiteralRun,
  FormatSpec,
};

// One node of the view. It refers into the parsed module and owns nothing.
//   ElifTail:          node = the If statement, first = index of its first clause
//   GeneratorArgument: node = the GeneratorExp, (first, last) = the call's argument list range
//   LiteralRun:        (first, last) = the merged byte range
//   EmptyParameters:   node = the lambda
struct ShapeNode {
  ShapeVariant variant = ShapeVariant::Module;
  const void* node = nullptr;
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  static ShapeNode module(const pp::Module* m) { return {ShapeVariant::Module, m}; }
  static ShapeNode statement(const pp::Stmt* s) { return {ShapeVariant::Statement, s}; }
  static ShapeNode expression(const pp::Expr* e) { return {ShapeVariant::Expression, e}; }

  const pp::Module* as_module() const { return static_cast<const pp::Module*>(node); }
  const pp::Stmt* as_statement() const { return static_cast<const pp::Stmt*>(node); }
  const pp::Expr* as_expression() const { return static_cast<const pp::Expr*>(node); }
  const pp::If* as_elif_owner() const { return static_cast<const pp::If*>(node); }
  const pp::GeneratorExp* as_generator() const { return static_cast<const pp::GeneratorExp*>(node); }
  const pp::Arguments* as_parameters() const { return static_cast<const pp::Arguments*>(node); }
  const pp::Arg* as_parameter() const { return static_cast<const pp::Arg*>(node); }
  const pp::Keyword* as_keyword() const { return static_cast<const pp::Keyword*>(node); }
  const pp::Comprehension* as_comprehension() const { return static_cast<const pp::Comprehension*>(node); }
  const pp::ExceptHandler* as_handler() const { return static_cast<const pp::ExceptHandler*>(node); }
  const pp::MatchCase* as_match_case() const { return static_cast<const pp::MatchCase*>(node); }
  const pp::WithItem* as_with_item() const { return static_cast<const pp::WithItem*>(node); }
  const pp::Alias* as_alias() const { return static_cast<const pp::Alias*>(node); }
  const pp::Pattern* as_pattern() const { return static_cast<const pp::Pattern*>(node); }
  const pp::TypeParam* as_type_param() const { return static_cast<const pp::TypeParam*>(node); }
  const pp::FormattedValue* as_interpolation() const { return static_cast<const pp::FormattedValue*>(node); }
  const pp::FormatSpec* as_format_spec() const { return static_cast<const pp::FormatSpec*>(node); }

  bool is_statement(pp::StmtKind kind) const {
    return variant == ShapeVariant::Statement && as_statement()->kind == kind;
  }
  bool is_expression(pp::ExprKind kind) const {
    return variant == ShapeVariant::Expression && as_expression()->kind == kind;
  }
};

using NodeList = std::vector<ShapeNode>;

// The CPython `ast` class name of the node; static text.
const char* kind_name(const ShapeNode& node);

// Appends the node's children, in child order, to `out` (never clears it).
void children(const ShapeNode& node, NodeList& out);

void statement_children(const pp::Stmt& statement, NodeList& out);
void if_tail_children(const pp::If& statement, std::uint32_t first_clause, NodeList& out);
void parameters_children(const pp::Arguments& parameters, NodeList& out);
void expression_children(const pp::Expr& expression, NodeList& out);
void pattern_children(const pp::Pattern& pattern, NodeList& out);
void push_statements(const pp::List<pp::Stmt*>& statements, NodeList& out);

// A run of literal text pending while the elements of a string are walked.
struct PendingRun {
  bool present = false;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// Appends the literal runs and replacement fields of one list of f-string
// elements, merging consecutive literal text into `pending`.
void push_interpolated_elements(const pp::List<pp::Expr*>& elements, PendingRun& pending, NodeList& out);

}  // namespace vorlen::facts
