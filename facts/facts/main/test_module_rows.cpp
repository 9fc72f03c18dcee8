// The top-level layout of a pytest module; nested statements are never examined.
#include "facts/facts/main/test_module_rows.hpp"

#include "facts/facts/helpers/naming.hpp"
#include "facts/facts/helpers/traversal.hpp"

namespace vorlen::facts {
namespace {

// Scans the module's top-level statements in source order and records start locations by category.
// It records statements other than imports, string expressions and classes with a decorator whose
// name ends in `dataclass`, and functions not named `test_`. It also records assignments to
// `TEST_CASES` or a name ending `_TEST_CASES`, and assignments to a `_` name once a `test_`
// function has appeared above. A flag marks a module that is empty or holds a single string
// statement.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool is_string_statement(const pp::Stmt& statement) {
  if (statement.kind != pp::StmtKind::Expr) return false;
  const pp::Expr* value = statement.as<pp::ExprStmt>()->value;
  return value->kind == pp::ExprKind::Constant && value->as<pp::Constant>()->value_kind == pp::ConstantKind::Str;
}

bool is_dataclass(const pp::Stmt& statement) {
  if (statement.kind != pp::StmtKind::ClassDef) return false;
  for (const pp::Expr* decorator : statement.as<pp::ClassDef>()->decorator_list) {
    // Matching is by suffix of decorator_name, so any decorator name ending in `dataclass`
    // qualifies.
    if (ends_with(decorator_name(*decorator), "dataclass")) return true;
  }
  return false;
}

bool is_test_cases_name(std::string_view name) { return name == "TEST_CASES" || ends_with(name, "_TEST_CASES"); }

}  // namespace

TestModuleRows test_module_rows(const pp::Module& module, const positions::LineIndex& index, std::string_view source) {
  TestModuleRows rows;
  // A lone string statement, such as a docstring, keeps the flag; any second statement clears it.
  rows.is_empty_or_docstring_only = module.body.empty() || (module.body.size() == 1 && is_string_statement(*module.body[0]));
  bool seen_test = false;
  for (const pp::Stmt* statement : module.body) {
    const LocationRow location = start_of(ShapeNode::statement(statement), index, source);
    const pp::StmtKind kind = statement->kind;
    if (kind != pp::StmtKind::Import && kind != pp::StmtKind::ImportFrom && !is_string_statement(*statement) &&
        !is_dataclass(*statement)) {
      rows.code_statement_locations.push_back(location);
    }
    if (statement->is<pp::FunctionDef>()) {
      if (!starts_with(statement->as<pp::FunctionDef>()->name.name, "test_")) {
        rows.non_test_function_locations.push_back(location);
      } else {
        seen_test = true;
      }
    }
    const std::vector<std::string_view> targets = assignment_target_names(*statement);
    bool test_cases = false;
    bool private_name = false;
    for (std::string_view name : targets) {
      // Several targets, as in `A = _b = 1`, are checked one by one, and one match is enough for
      // either flag.
      test_cases = test_cases || is_test_cases_name(name);
      private_name = private_name || starts_with(name, "_");
    }
    if (test_cases) rows.test_cases_assignment_locations.push_back(location);
    // Only a `test_` function earlier at top level enables this, so private assignments above the
    // first test are not reported.
    if (seen_test && private_name) rows.late_private_assignment_locations.push_back(location);
  }
  return rows;
}

}  // namespace vorlen::facts
