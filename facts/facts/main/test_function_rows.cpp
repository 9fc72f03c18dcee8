// Pytest test functions: arguments, the first parametrize decorator, expected-value reads, branches and dimensions.
#include "facts/facts/main/test_function_rows.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "facts/facts/helpers/control_flow.hpp"
#include "facts/facts/helpers/functions.hpp"
#include "facts/facts/helpers/module_bindings.hpp"
#include "facts/facts/helpers/naming.hpp"

namespace vorlen::facts {
namespace {

using pp::ExprKind;

// Builds one row per function definition whose name starts with `test_`, in the order
// function_positions lists them within a breadth-first walk of the module. Each row gathers the
// plain argument names, the bare-name annotation of a `test_case` argument, and a summary of the
// first decorator that calls `pytest.mark.parametrize`. It also records whether the body reads an
// `expected_` attribute under `test_case`, plus conditional and dimension rows from helpers. The
// module's bindings are indexed once and shared by every dimension_rows call.
constexpr std::string_view kTestPrefix = "test_";
constexpr std::string_view kTestCase = "test_case";
constexpr std::string_view kExpectedPrefix = "expected_";

// When text is shorter than prefix, substr returns all of text, which cannot equal the longer
// prefix, so the result is false.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The names of an attribute chain from its root Name outwards; nothing without a Name at the root.
std::optional<std::vector<std::string_view>> attribute_chain(const pp::Expr& expression) {
  std::vector<std::string_view> names;
  const pp::Expr* current = &expression;
  while (current->kind == ExprKind::Attribute) {
    names.push_back(current->as<pp::Attribute>()->attr.name);
    current = current->as<pp::Attribute>()->value;
  }
  if (current->kind != ExprKind::Name) return std::nullopt;
  names.push_back(current->as<pp::Name>()->id);
  // Names are collected outermost first, so reversing puts the root first: `a.b.c` yields a, b, c.
  std::reverse(names.begin(), names.end());
  return names;
}

// True only for `lambda case: case.description`: exactly one entry in args, named `case`, and a
// body that is exactly the two-name chain `case.description`; a null or other value gives false.
bool is_description_lambda_ids(const pp::Expr* value) {
  if (value == nullptr || value->kind != ExprKind::Lambda) return false;
  const auto* lambda = value->as<pp::Lambda>();
  if (lambda->args == nullptr || lambda->args->args.size() != 1 || lambda->args->args[0]->name.name != "case") {
    return false;
  }
  const auto chain = attribute_chain(*lambda->body);
  return chain && chain->size() == 2 && (*chain)[0] == "case" && (*chain)[1] == "description";
}

std::vector<std::string> plain_argument_names(const pp::FunctionDef& definition) {
  std::vector<std::string> names;
  for (const pp::Arg* arg : definition.args->args) names.emplace_back(arg->name.name);
  return names;
}

std::optional<std::string> test_case_annotation(const pp::FunctionDef& definition) {
  // The first argument named `test_case` decides alone: a bare Name annotation gives its id, while
  // a missing or dotted annotation such as `m.Case` gives nothing.
  for (const pp::Arg* arg : definition.args->args) {
    if (arg->name.name != kTestCase) continue;
    if (arg->annotation != nullptr && arg->annotation->kind == ExprKind::Name) {
      return std::string(arg->annotation->as<pp::Name>()->id);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

ParametrizeCaseRow parametrize_case_row(const pp::Expr& expression, const positions::LineIndex& index,
                                        std::string_view source) {
  ParametrizeCaseRow row;
  row.location = start_of(ShapeNode::expression(&expression), index, source);
  // The constructor is set only for a call on a bare name: `Case(...)` gives `Case`, while
  // `m.Case(...)` leaves it empty.
  if (expression.kind == ExprKind::Call) {
    const pp::Expr* callee = expression.as<pp::Call>()->func;
    if (callee->kind == ExprKind::Name) row.constructor = std::string(callee->as<pp::Name>()->id);
  }
  row.is_dict = expression.kind == ExprKind::Dict;
  return row;
}

ParametrizeRow parametrize_summary(const pp::Call& call, const positions::LineIndex& index, std::string_view source) {
  ParametrizeRow row;
  for (const pp::Keyword* keyword : call.keywords) {
    // Keywords without a name are skipped, and only the first `ids` keyword is examined.
    if (!keyword->arg.present() || keyword->arg.name != "ids") continue;
    row.has_ids = true;
    row.ids_description_lambda = is_description_lambda_ids(keyword->value);
    break;
  }
  // Clamped, so a count beyond 32 bits saturates instead of wrapping.
  row.argument_count = static_cast<std::uint32_t>(
      std::min<std::size_t>(call.args.size(), std::numeric_limits<std::uint32_t>::max()));
  if (!call.args.empty()) {
    const pp::Expr* first = call.args[0];
    // argnames is set only when the first positional argument is a string literal; a list or tuple
    // of names leaves it empty.
    if (first->kind == ExprKind::Constant && first->as<pp::Constant>()->value_kind == pp::ConstantKind::Str) {
      row.argnames = std::string(first->as<pp::Constant>()->text);
    }
  }
  // With fewer than two positional arguments there are no cases, and every case flag keeps its
  // default.
  if (call.args.size() < 2) return row;
  const pp::Expr* values = call.args[1];
  std::vector<const pp::Expr*> cases;
  switch (values->kind) {
    case ExprKind::List:
    // A literal list or tuple gives one case per element; cases_empty marks `[]` or `()`.
    case ExprKind::Tuple: {
      const auto& elements =
          values->kind == ExprKind::List ? values->as<pp::ListExpr>()->elts : values->as<pp::Tuple>()->elts;
      cases.assign(elements.begin(), elements.end());
      row.cases_literal = true;
      row.cases_empty = elements.empty();
      break;
    }
    // A comprehension yields a single case, its element expression standing for every generated
    // value; a dict comprehension contributes its key.
    case ExprKind::ListComp: cases.push_back(values->as<pp::ListComp>()->elt); break;
    case ExprKind::SetComp: cases.push_back(values->as<pp::SetComp>()->elt); break;
    case ExprKind::GeneratorExp: cases.push_back(values->as<pp::GeneratorExp>()->elt); break;
    case ExprKind::DictComp:
      // A null key leaves cases empty, yet cases_from_comprehension is still set below.
      if (values->as<pp::DictComp>()->key != nullptr) cases.push_back(values->as<pp::DictComp>()->key);
      break;
    default: break;
  }
  row.cases_from_comprehension = values->kind == ExprKind::ListComp || values->kind == ExprKind::SetComp ||
                                 values->kind == ExprKind::DictComp || values->kind == ExprKind::GeneratorExp;
  for (const pp::Expr* expression : cases) row.cases.push_back(parametrize_case_row(*expression, index, source));
  return row;
}

// Whether the body reads `test_case. ... .expected_*`. The root of every
// attribute chain is remembered, so long chains are walked once.
bool reads_expected(const pp::FunctionDef& definition) {
  // The cache spans all statements of the body, and an early true return leaves it partly filled,
  // which is harmless since it is local.
  std::unordered_map<const pp::Expr*, const pp::Expr*> root_of;
  std::vector<const pp::Expr*> pending;
  for (const pp::Stmt* statement : definition.body) {
    for (const ShapeNode& node : breadth_first_from(ShapeNode::statement(statement))) {
      if (!node.is_expression(ExprKind::Attribute)) continue;
      const pp::Expr* attribute = node.as_expression();
      const pp::Expr* current = attribute;
      const pp::Expr* root = nullptr;
      pending.clear();
      // A cache hit supplies the root; otherwise the non-Attribute expression the walk stopped on
      // is the root.
      while (current->kind == ExprKind::Attribute) {
        const auto known = root_of.find(current);
        if (known != root_of.end()) {
          root = known->second;
          break;
        }
        pending.push_back(current);
        current = current->as<pp::Attribute>()->value;
      }
      if (root == nullptr) root = current;
      for (const pp::Expr* visited : pending) root_of.emplace(visited, root);
      // The prefix test is on the attribute being visited, and inner links are visited as nodes
      // too, so `test_case.expected_a.b` matches through `test_case.expected_a`.
      if (root->kind == ExprKind::Name && root->as<pp::Name>()->id == kTestCase &&
          starts_with(attribute->as<pp::Attribute>()->attr.name, kExpectedPrefix)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::vector<TestFunctionRow> test_function_rows(const python_parser::Module& module, const positions::LineIndex& index,
                                                std::string_view source) {
  std::vector<TestFunctionRow> rows;
  const BindingIndex bindings = index_module_bindings(module);
  const NodeList nodes = breadth_first_from(ShapeNode::module(&module));
  for (std::uint32_t position : function_positions(nodes)) {
    const ShapeNode& node = nodes[position];
    const pp::Stmt* statement = node.as_statement();
    // Each position from function_positions is taken to be a FunctionDef statement.
    const auto& definition = *statement->as<pp::FunctionDef>();
    if (!starts_with(definition.name.name, kTestPrefix)) continue;
    TestFunctionRow row;
    row.name = std::string(definition.name.name);
    std::tie(row.line, row.column) = start_of(node, index, source);
    row.argument_names = plain_argument_names(definition);
    row.test_case_annotation = test_case_annotation(definition);
    for (const pp::Expr* decorator : definition.decorator_list) {
      if (decorator->kind != ExprKind::Call) continue;
      const auto* call = decorator->as<pp::Call>();
      // Only a called decorator whose decorator_name is `pytest.mark.parametrize` counts; an
      // uncalled decorator is skipped and later matches are ignored.
      if (decorator_name(*call->func) != "pytest.mark.parametrize") continue;
      row.parametrize = parametrize_summary(*call, index, source);
      break;
    }
    row.reads_expected = reads_expected(definition);
    // A one-element array, so test_conditional_rows looks at this function's own statement only.
    const pp::Stmt* const only[] = {statement};
    row.conditionals = test_conditional_rows(only, index, source);
    row.dimensions = dimension_rows(definition, bindings, index, source);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vorlen::facts
