// Discarded calls: an expression statement that is a call, or an awaited call, traced to a
// top-level function or a top-level import. Bodies are walked depth first with an explicit
// stack; definitions, classes and lambdas inside a function are not entered.
#include "facts/facts/main/discarded_call_rows.hpp"

#include <optional>
#include <tuple>
#include <unordered_set>

#include "facts/facts/helpers/functions.hpp"
#include "facts/facts/helpers/traversal.hpp"

namespace vorlen::facts {
namespace {

// What the module's own top level defines and imports.
struct ModuleBindings {
  // Names of top-level function definitions; the views point into the parsed module.
  std::unordered_set<std::string_view> functions;
  // Only `from m import ...` with no leading dots; for example, `from . import x` is left out.
  std::vector<const pp::ImportFrom*> absolute_from_imports;
  std::vector<const pp::Import*> imports;
};

// Scans only the module body's direct statements, so definitions and imports nested in blocks are
// not bindings here.
ModuleBindings module_bindings(const pp::Module& module) {
  ModuleBindings bindings;
  for (const pp::Stmt* statement : module.body) {
    if (statement->is<pp::FunctionDef>()) {
      bindings.functions.insert(statement->as<pp::FunctionDef>()->name.name);
    } else if (statement->kind == pp::StmtKind::ImportFrom) {
      const auto* import = statement->as<pp::ImportFrom>();
      if (import->level == 0 && import->has_module) bindings.absolute_from_imports.push_back(import);
    } else if (statement->kind == pp::StmtKind::Import) {
      bindings.imports.push_back(statement->as<pp::Import>());
    }
  }
  return bindings;
}

// Parameter names plus every Name stored anywhere under the definition, nested scopes included,
// because the breadth-first walk does not stop at inner definitions.
std::unordered_set<std::string_view> local_names(const pp::FunctionDef& definition) {
  const std::vector<std::string_view> parameters = argument_names(definition.args);
  std::unordered_set<std::string_view> names(parameters.begin(), parameters.end());
  for (const ShapeNode& node : breadth_first_from(ShapeNode::statement(&definition))) {
    if (node.is_expression(pp::ExprKind::Name) && node.as_expression()->ctx == pp::ExprContext::Store) {
      names.insert(node.as_expression()->as<pp::Name>()->id);
    }
  }
  return names;
}

// The called function's name and its module, when the callee can be traced.
std::optional<DiscardedCallRow> traced_call(const pp::Expr& callee, const ModuleBindings& bindings,
                                            const std::unordered_set<std::string_view>& locals) {
  if (callee.kind == pp::ExprKind::Name) {
    const std::string_view id = callee.as<pp::Name>()->id;
    // A local binding hides a top-level function or import of the same name.
    if (locals.contains(id)) return std::nullopt;
    // The function check runs before the import search, so for a matching name the top-level
    // function wins and no module is recorded.
    if (bindings.functions.contains(id)) return DiscardedCallRow{std::string(id), std::nullopt};
    for (const pp::ImportFrom* import : bindings.absolute_from_imports) {
      for (const pp::Alias* alias : import->names) {
        // The name an alias binds is its `as` name when present, so for `from m import f as g` the
        // id `g` yields function `f` in module `m`.
        const std::string_view bound = alias->asname.present() ? alias->asname.name : alias->name;
        if (bound == id) return DiscardedCallRow{std::string(alias->name), std::string(import->module)};
      }
    }
    return std::nullopt;
  }
  // Only a plain name or an attribute access on a plain name is traced; other callees give no row.
  if (callee.kind != pp::ExprKind::Attribute) return std::nullopt;
  const auto* attribute = callee.as<pp::Attribute>();
  if (attribute->value->kind != pp::ExprKind::Name) return std::nullopt;
  const std::string_view base = attribute->value->as<pp::Name>()->id;
  for (const pp::Import* import : bindings.imports) {
    for (const pp::Alias* alias : import->names) {
      const bool binds = alias->asname.present()
                             ? alias->asname.name == base
                             : alias->name == base && alias->name.find('.') == std::string_view::npos;
      if (binds) return DiscardedCallRow{std::string(attribute->attr.name), std::string(alias->name)};
    }
  }
  return std::nullopt;
}

const pp::Call* discarded_call(const pp::Stmt& statement) {
  if (statement.kind != pp::StmtKind::Expr) return nullptr;
  const pp::Expr* value = statement.as<pp::ExprStmt>()->value;
  // One level of await is unwrapped, so `await f()` counts the same as `f()`.
  if (value->kind == pp::ExprKind::Await) value = value->as<pp::Await>()->value;
  return value->kind == pp::ExprKind::Call ? value->as<pp::Call>() : nullptr;
}

void collect_bare_calls(const ShapeNode& start, const ModuleBindings& bindings,
                        const std::unordered_set<std::string_view>& locals, const positions::LineIndex& index,
                        std::string_view source, std::vector<DiscardedCallRow>& rows) {
  // Children are pushed in reverse so they pop in child order, giving a depth-first walk that
  // yields rows in source order.
  std::vector<ShapeNode> pending{start};
  NodeList scratch;
  while (!pending.empty()) {
    const ShapeNode node = pending.back();
    pending.pop_back();
    // Nested function, class and lambda bodies are skipped whole.
    if (node.is_statement(pp::StmtKind::FunctionDef) || node.is_statement(pp::StmtKind::AsyncFunctionDef) ||
        node.is_statement(pp::StmtKind::ClassDef) || node.is_expression(pp::ExprKind::Lambda)) {
      continue;
    }
    if (node.variant == ShapeVariant::Statement) {
      if (const pp::Call* call = discarded_call(*node.as_statement())) {
        if (auto row = traced_call(*call->func, bindings, locals)) {
          std::tie(row->line, row->column) = start_of(node, index, source);
          rows.push_back(std::move(*row));
        }
        // A statement that is a discarded call is not walked further, whether or not its callee
        // was traced.
        continue;
      }
    }
    scratch.clear();
    children(node, scratch);
    for (auto child = scratch.rbegin(); child != scratch.rend(); ++child) pending.push_back(*child);
  }
}

}  // namespace

std::vector<DiscardedCallRow> discarded_call_rows(const pp::Module& module, const positions::LineIndex& index,
                                                  std::string_view source) {
  std::vector<DiscardedCallRow> rows;
  const ModuleBindings bindings = module_bindings(module);
  // Only top-level function definitions are scanned, so class methods and module-level statements
  // add no rows.
  for (const pp::Stmt* statement : module.body) {
    if (!statement->is<pp::FunctionDef>()) continue;
    const auto* definition = statement->as<pp::FunctionDef>();
    const std::unordered_set<std::string_view> locals = local_names(*definition);
    // Each body statement starts its own walk, because passing the definition itself would hit the
    // FunctionDef skip and yield nothing.
    for (const pp::Stmt* inner : definition->body) {
      collect_bare_calls(ShapeNode::statement(inner), bindings, locals, index, source, rows);
    }
  }
  return rows;
}

}  // namespace vorlen::facts
