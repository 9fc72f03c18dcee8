// The names bound in one scope: a statement list taken as a scope, and a function's local names.
#include "facts/facts/helpers/scopes.hpp"

#include <deque>

#include "facts/facts/helpers/functions.hpp"

namespace vorlen::facts {
namespace {

using pp::ExprKind;
using pp::StmtKind;

// `import a.b.c` binds `a`.
std::string_view imported_name(const pp::Alias& alias) {
  // An alias wins over the dotted path: `import a.b as c` binds c.
  if (alias.asname.present()) return alias.asname.name;
  const std::size_t dot = alias.name.find('.');
  return dot == std::string_view::npos ? alias.name : alias.name.substr(0, dot);
}

// Records what the statement itself binds; false when nothing inside it is visited.
bool bind_statement(const pp::Stmt& statement, bool count_imports, ScopeMetadata& scope) {
  switch (statement.kind) {
    case StmtKind::FunctionDef:
    // Returning false keeps the definition's children out of the queue, so its body, decorators
    // and defaults add nothing to this scope.
    case StmtKind::AsyncFunctionDef: scope.bindings.insert(statement.as<pp::FunctionDef>()->name.name); return false;
    case StmtKind::ClassDef: scope.bindings.insert(statement.as<pp::ClassDef>()->name.name); return false;
    case StmtKind::Import:
      if (count_imports) {
        for (const pp::Alias* alias : statement.as<pp::Import>()->names) scope.bindings.insert(imported_name(*alias));
      }
      return true;
    case StmtKind::ImportFrom:
      if (count_imports) {
        for (const pp::Alias* alias : statement.as<pp::ImportFrom>()->names) {
          // A star import binds names that cannot be known here, so it adds none.
          if (alias->name == "*") continue;
          // Unlike a plain import, the whole imported name is bound: `from m import x as y` binds
          // y, and without the alias x.
          scope.bindings.insert(alias->asname.present() ? alias->asname.name : alias->name);
        }
      }
      return true;
    case StmtKind::Global:
      // Global and nonlocal declarations go to their own sets whether or not imports are counted;
      // function_local_bindings later removes them from the locals.
      for (const pp::Identifier& name : statement.as<pp::Global>()->names) scope.global_names.insert(name.name);
      return true;
    case StmtKind::Nonlocal:
      for (const pp::Identifier& name : statement.as<pp::Global>()->names) scope.nonlocal_names.insert(name.name);
      return true;
    default: return true;
  }
}

// These expressions form scopes of their own, so the walk neither records them nor enters them.
bool binds_nothing_inside(const pp::Expr& expression) {
  switch (expression.kind) {
    case ExprKind::Lambda:
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::DictComp:
    case ExprKind::GeneratorExp: return true;
    default: return false;
  }
}

}  // namespace

ScopeMetadata scope_metadata(const pp::List<pp::Stmt*>& statements, bool count_imports) {
  ScopeMetadata scope;
  std::deque<ShapeNode> queue;
  // Breadth-first over the whole list; the visiting order does not matter because every result is
  // a set.
  for (const pp::Stmt* statement : statements) queue.push_back(ShapeNode::statement(statement));
  NodeList scratch;
  while (!queue.empty()) {
    const ShapeNode node = queue.front();
    queue.pop_front();
    switch (node.variant) {
      case ShapeVariant::Statement:
        if (!bind_statement(*node.as_statement(), count_imports, scope)) continue;
        break;
      case ShapeVariant::Expression: {
        const pp::Expr& expression = *node.as_expression();
        if (binds_nothing_inside(expression)) continue;
        // Store and Del contexts both count as binding, so `del x` makes x bound here.
        if (expression.kind == ExprKind::Name && expression.ctx != pp::ExprContext::Load) {
          scope.bindings.insert(expression.as<pp::Name>()->id);
        }
        break;
      }
      // A call's bare generator argument is skipped like any other generator expression.
      case ShapeVariant::GeneratorArgument: continue;
      case ShapeVariant::ExceptHandler: {
        const pp::ExceptHandler* handler = node.as_handler();
        // `except E as e` binds e.
        if (handler->name.present()) scope.bindings.insert(handler->name.name);
        break;
      }
      default: break;
    }
    // scratch is reused for every node, and children appends to it, so it has to be cleared first.
    scratch.clear();
    children(node, scratch);
    queue.insert(queue.end(), scratch.begin(), scratch.end());
  }
  return scope;
}

LocalScope function_local_bindings(const pp::FunctionDef& definition) {
  // Imports are counted because inside a function body they bind local names.
  ScopeMetadata scope = scope_metadata(definition.body, true);
  LocalScope local;
  for (std::string_view name : argument_names(definition.args)) local.local_names.insert(name);
  // merge moves over from scope.bindings every name not already among the parameters.
  local.local_names.merge(scope.bindings);
  // Removing after the merge also drops a parameter or binding that is declared global or
  // nonlocal: `def f(a): global b; b = 1; c = 2` gives locals a and c, and globals b.
  for (std::string_view name : scope.global_names) local.local_names.erase(name);
  for (std::string_view name : scope.nonlocal_names) local.local_names.erase(name);
  local.global_names = std::move(scope.global_names);
  local.nonlocal_names = std::move(scope.nonlocal_names);
  return local;
}

}  // namespace vorlen::facts
