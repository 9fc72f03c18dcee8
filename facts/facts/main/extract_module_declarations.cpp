// Module layout: top-level statements, type declarations, model and exception
// classes, import-time calls, the calls of `main` and names imported from a
// module called main.
#include "facts/facts/main/extract_module_declarations.hpp"

#include <limits>

#include "facts/facts/helpers/declarations.hpp"
#include "facts/facts/helpers/naming.hpp"
#include "facts/facts/helpers/traversal.hpp"

namespace vorlen::facts {
namespace {

using pp::StmtKind;

// The index is held by reference, so a Context must not outlive the index it was built from.
struct Context {
  const positions::LineIndex& index;
  std::string_view source;
  RowLocation location_of(const ShapeNode& node) const { return start_of(node, index, source); }
  RowLocation location_of(const pp::Stmt* statement) const { return location_of(ShapeNode::statement(statement)); }
};

std::vector<std::string> owned(const std::vector<std::string_view>& names) {
  return std::vector<std::string>(names.begin(), names.end());
}

bool holds(const std::vector<std::string_view>& names, std::string_view wanted) {
  for (std::string_view name : names) {
    if (name == wanted) return true;
  }
  return false;
}

// Visits classes at any depth in breadth-first order. The three checks are independent, so one
// class can appear in several lists. A type declaration records whether the class name starts with
// an underscore.
void collect_class_rows(const NodeList& nodes, const Context& context, ModuleDeclarationRows& rows) {
  for (const ShapeNode& node : nodes) {
    if (!node.is_statement(StmtKind::ClassDef)) continue;
    const auto* definition = node.as_statement()->as<pp::ClassDef>();
    const RowLocation location = context.location_of(node);
    if (is_model_class(*definition)) rows.model_class_locations.push_back(location);
    if (is_type_class(*definition)) {
      rows.type_declarations.push_back({location, definition->name.name.starts_with("_")});
    }
    if (is_exception_class(*definition)) rows.exception_class_locations.push_back(location);
  }
}

// An absent value, such as an annotation with no assignment, gives false. Only calls whose callee
// is a bare name or an attribute, with base name `NewType` as subscript_base_name reports it,
// qualify.
bool is_new_type_call(const pp::Expr* value) {
  if (value == nullptr || value->kind != pp::ExprKind::Call) return false;
  const pp::Expr* callee = value->as<pp::Call>()->func;
  if (callee->kind != pp::ExprKind::Name && callee->kind != pp::ExprKind::Attribute) return false;
  const auto base = subscript_base_name(*callee);
  return base && *base == "NewType";
}

void collect_alias_rows(const NodeList& nodes, const Context& context, ModuleDeclarationRows& rows) {
  // One pass per statement kind, so alias entries are grouped as all Assign, then AnnAssign, then
  // type statements, each at any depth in breadth-first order. Their private flag is always false.
  for (StmtKind pass : {StmtKind::Assign, StmtKind::AnnAssign, StmtKind::TypeAlias}) {
    for (const ShapeNode& node : nodes) {
      if (!node.is_statement(pass)) continue;
      const pp::Stmt* statement = node.as_statement();
      bool qualifies = is_public_type_alias(*statement);
      if (pass == StmtKind::Assign) qualifies = qualifies || is_new_type_call(statement->as<pp::Assign>()->value);
      if (pass == StmtKind::AnnAssign) qualifies = qualifies || is_new_type_call(statement->as<pp::AnnAssign>()->value);
      if (qualifies) rows.type_declarations.push_back({context.location_of(node), false});
    }
  }
}

bool is_import(const pp::Stmt& statement) {
  return statement.kind == StmtKind::Import || statement.kind == StmtKind::ImportFrom;
}

// Qualifies only for an `if` without elif or else clauses, whose test has base name
// `TYPE_CHECKING`, and whose body statements are all imports.
bool is_type_checking_import_block(const pp::Stmt& statement) {
  if (statement.kind != StmtKind::If) return false;
  const auto* branch = statement.as<pp::If>();
  if (!branch->clauses.empty()) return false;
  const auto base = subscript_base_name(*branch->test);
  if (!base || *base != "TYPE_CHECKING") return false;
  for (const pp::Stmt* inner : branch->body) {
    if (!is_import(*inner)) return false;
  }
  return true;
}

// The flags are set independently. The class fields are filled only for class definitions, and the
// function name only for function definitions.
ModuleStatementRow statement_row(const pp::Stmt& statement, const Context& context) {
  ModuleStatementRow row;
  row.location = context.location_of(&statement);
  row.is_import = is_import(statement);
  row.is_assignment = statement.kind == StmtKind::Assign || statement.kind == StmtKind::AnnAssign;
  row.is_type_alias_statement = statement.kind == StmtKind::TypeAlias;
  row.is_type_checking_import_block = is_type_checking_import_block(statement);
  if (statement.kind == StmtKind::ClassDef) {
    const auto* definition = statement.as<pp::ClassDef>();
    row.is_model_class = is_model_class(*definition);
    row.is_type_class = is_type_class(*definition);
    row.is_exception_class = is_exception_class(*definition);
    row.class_name = std::string(definition->name.name);
    row.is_dataclass_declaration = dataclass_decorator(*definition) != nullptr;
  }
  const std::vector<std::string_view> targets = assignment_target_names(statement);
  row.assigns_dunder_all = holds(targets, "__all__");
  row.assignment_target_names = owned(targets);
  if (statement.is<pp::FunctionDef>()) row.function_name = std::string(statement.as<pp::FunctionDef>()->name.name);
  row.is_string_statement = is_string_statement(statement);
  row.is_rule_decorated_function = is_rule_decorated_function(statement);
  row.is_nonexecuting_guard = statement.kind == StmtKind::If && is_nonexecuting_guard(*statement.as<pp::If>()->test);
  return row;
}

void collect_statement_rows(const pp::Module& module, const Context& context, ModuleDeclarationRows& rows) {
  // Only the first statement can be a skipped docstring. For example, the body [docstring, import,
  // string] yields rows for the import and for the later string.
  bool first = true;
  for (const pp::Stmt* statement : module.body) {
    const bool docstring = first && is_string_statement(*statement);
    first = false;
    if (docstring) continue;
    rows.statements.push_back(statement_row(*statement, context));
    if (rows.statements.back().assigns_dunder_all) rows.dunder_all_locations.push_back(rows.statements.back().location);
  }
}

// True when every statement is an import, a string statement or an assignment to `__all__`, with
// at least one import and one such assignment. Absolute `from __future__` imports do not count as
// imports, so `from __future__ import x` together with `__all__ = []` gives false.
bool is_pure_reexport(const pp::Module& module) {
  bool imports = false;
  bool export_list = false;
  for (const pp::Stmt* statement : module.body) {
    if (statement->kind == StmtKind::ImportFrom) {
      const auto* import = statement->as<pp::ImportFrom>();
      if (import->level == 0 && import->has_module && import->module == "__future__") continue;
      imports = true;
    } else if (statement->kind == StmtKind::Import) {
      imports = true;
    } else if (is_string_statement(*statement)) {
      continue;
    } else if (holds(assignment_target_names(*statement), "__all__")) {
      export_list = true;
    } else {
      return false;
    }
  }
  return imports && export_list;
}

// Only these nodes can hold statements; expressions, patterns, parameters and
// the like are never entered, as no call statement can lie below them.
bool may_hold_statements(const ShapeNode& node) {
  switch (node.variant) {
    case ShapeVariant::Module:
    case ShapeVariant::Statement:
    case ShapeVariant::ElifTail:
    case ShapeVariant::ExceptHandler:
    case ShapeVariant::MatchCase: return true;
    default: return false;
  }
}

// Depth-first pre-order over the module with an explicit stack: the call
// statements that run when the module body runs.
void collect_import_time_calls(const pp::Module& module, const Context& context, ModuleDeclarationRows& rows) {
  // A last-in-first-out stack. Children are pushed in reverse so that they pop in source order,
  // which makes the walk pre-order.
  NodeList stack;
  // A reused buffer that is cleared before each fill. Only nodes that can hold statements move
  // from it onto the stack.
  NodeList scratch;
  const auto push_reversed = [&](const NodeList& nodes) {
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
      if (may_hold_statements(*it)) stack.push_back(*it);
    }
  };
  const auto push_statements_of = [&](const pp::List<pp::Stmt*>& statements) {
    scratch.clear();
    push_statements(statements, scratch);
    push_reversed(scratch);
  };
  // What follows a skipped guard clause at `clause` (an index into the If's clauses).
  const auto continue_after_guard = [&](const pp::If* branch, std::uint32_t clause) {
    // When no clause remains at that index, the rest of the `if` is skipped.
    if (clause >= branch->clauses.size()) return;
    const pp::IfClause* next = branch->clauses[clause];
    // A clause without a test is the `else`, whose body runs, so its statements are pushed. An
    // elif clause is pushed as an ElifTail so its own test is checked when it pops. For example,
    // in `if G: a() elif H: b() else: c()` with G a guard, H is checked next.
    if (next->test == nullptr) {
      push_statements_of(next->body);
    } else {
      stack.push_back({ShapeVariant::ElifTail, branch, clause});
    }
  };

  stack.push_back(ShapeNode::module(&module));
  while (!stack.empty()) {
    const ShapeNode node = stack.back();
    stack.pop_back();
    if (node.variant == ShapeVariant::Statement) {
      const pp::Stmt* statement = node.as_statement();
      // Function bodies do not run at import. Other statements, class bodies among them, are
      // entered.
      if (statement->is<pp::FunctionDef>()) continue;
      // Only a call standing as a whole statement is recorded. `x = f()` is entered, but its
      // expression children are filtered out, so `f()` is not recorded.
      if (statement->kind == StmtKind::Expr) {
        if (statement->as<pp::ExprStmt>()->value->kind == pp::ExprKind::Call) {
          rows.import_time_call_locations.push_back(context.location_of(node));
        }
        continue;
      }
      // The guarded body is never pushed. Only the clauses after the guard are considered.
      if (statement->kind == StmtKind::If && is_nonexecuting_guard(*statement->as<pp::If>()->test)) {
        continue_after_guard(statement->as<pp::If>(), 0);
        continue;
      }
    } else if (node.variant == ShapeVariant::ElifTail) {
      const pp::If* branch = node.as_elif_owner();
      // node.first is the index of this elif's clause. A guard there moves on to the following
      // clause; otherwise the tail's children are walked like any node's.
      if (is_nonexecuting_guard(*branch->clauses[node.first]->test)) {
        continue_after_guard(branch, node.first + 1);
        continue;
      }
    }
    scratch.clear();
    children(node, scratch);
    push_reversed(scratch);
  }
}

// True when any dot-separated segment is exactly `main`. For example, "app.main.cli" gives true,
// while "mainline" and "" give false.
bool has_main_segment(std::string_view module) {
  while (true) {
    const auto dot = module.find('.');
    if (module.substr(0, dot) == "main") return true;
    if (dot == std::string_view::npos) return false;
    module.remove_prefix(dot + 1);
  }
}

// Only top-level `from` imports that name a module are read. Each imported name is recorded under
// its alias when it has one.
void imported_main_entry_names(const pp::Module& module, ModuleDeclarationRows& rows) {
  for (const pp::Stmt* statement : module.body) {
    if (statement->kind != StmtKind::ImportFrom) continue;
    const auto* import = statement->as<pp::ImportFrom>();
    if (!import->has_module || !has_main_segment(import->module)) continue;
    for (const pp::Alias* alias : import->names) {
      rows.main_entry_names.emplace_back(alias->asname.present() ? alias->asname.name : alias->name);
    }
  }
}

// Only the first top-level function named `main` is read. Every call anywhere in its subtree, in
// breadth-first order, gets a row, and a name is set only when the callee is a bare name, so
// `obj.run()` has none.
void main_call_rows(const pp::Module& module, const Context& context, ModuleDeclarationRows& rows) {
  const pp::Stmt* main = nullptr;
  for (const pp::Stmt* statement : module.body) {
    if (statement->is<pp::FunctionDef>() && statement->as<pp::FunctionDef>()->name.name == "main") {
      main = statement;
      break;
    }
  }
  if (main == nullptr) return;
  for (const ShapeNode& node : breadth_first_from(ShapeNode::statement(main))) {
    if (!node.is_expression(pp::ExprKind::Call)) continue;
    NamedCallRow row{context.location_of(node), std::nullopt};
    const pp::Expr* callee = node.as_expression()->as<pp::Call>()->func;
    if (callee->kind == pp::ExprKind::Name) row.name = std::string(callee->as<pp::Name>()->id);
    rows.main_calls.push_back(std::move(row));
  }
}

}  // namespace

ModuleDeclarationRows extract_module_declarations(const python_parser::Module& module,
                                                  const positions::LineIndex& index, std::string_view source) {
  const Context context{index, source};
  ModuleDeclarationRows rows;
  const NodeList nodes = breadth_first_from(ShapeNode::module(&module));
  collect_class_rows(nodes, context, rows);
  collect_statement_rows(module, context, rows);
  // Runs after collect_class_rows, so alias entries follow the class entries in type_declarations.
  collect_alias_rows(nodes, context, rows);
  // True for an empty body or for a body that is a single string statement.
  rows.is_empty_or_docstring_only = module.body.empty() || (module.body.size() == 1 && is_string_statement(*module.body[0]));
  rows.is_pure_reexport = is_pure_reexport(module);
  std::uint64_t classes = 0;
  for (const pp::Stmt* statement : module.body) classes += statement->kind == StmtKind::ClassDef ? 1 : 0;
  // Top-level classes only, with the count saturating at the largest 32-bit value.
  rows.top_level_class_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(classes, std::numeric_limits<std::uint32_t>::max()));
  collect_import_time_calls(module, context, rows);
  imported_main_entry_names(module, rows);
  main_call_rows(module, context, rows);
  return rows;
}

}  // namespace vorlen::facts
