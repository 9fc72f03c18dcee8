// Where functions and lambdas change state owned by an enclosing scope.
#include "facts/facts/helpers/outer_mutations.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "facts/facts/helpers/functions.hpp"
#include "facts/facts/helpers/mutations.hpp"
#include "support/panic.hpp"

namespace vorlen::facts {
namespace {

using pp::ExprKind;
using pp::StmtKind;

// Class and Comprehension open scopes for nesting, but only Function and Lambda can own a
// mutation.
enum class ScopeKind : std::uint8_t { None, Function, Lambda, Class, Comprehension };

ScopeKind scope_kind(const ShapeNode& node) {
  switch (node.variant) {
    case ShapeVariant::Statement: {
      const StmtKind kind = node.as_statement()->kind;
      if (kind == StmtKind::FunctionDef || kind == StmtKind::AsyncFunctionDef) return ScopeKind::Function;
      if (kind == StmtKind::ClassDef) return ScopeKind::Class;
      return ScopeKind::None;
    }
    case ShapeVariant::Expression:
      switch (node.as_expression()->kind) {
        case ExprKind::Lambda: return ScopeKind::Lambda;
        case ExprKind::ListComp:
        case ExprKind::SetComp:
        case ExprKind::DictComp:
        case ExprKind::GeneratorExp: return ScopeKind::Comprehension;
        default: return ScopeKind::None;
      }
    // A generator passed as a bare call argument is a comprehension scope just like a
    // GeneratorExp.
    case ShapeVariant::GeneratorArgument: return ScopeKind::Comprehension;
    default: return ScopeKind::None;
  }
}

// Class bodies and comprehensions between a mutation and its function are looked through, not
// treated as owners.
bool is_owner_kind(ScopeKind kind) { return kind == ScopeKind::Function || kind == ScopeKind::Lambda; }

// The candidate group of a node, in reporting order; nothing when it is no candidate.
std::optional<std::size_t> candidate_group(const ShapeNode& node) {
  // Groups: Assign 0, AnnAssign with value 1, AugAssign 2, walrus 3, Delete 4, mutator call 5. The
  // ranges come out ordered by group first, then by walk order.
  if (node.variant == ShapeVariant::Statement) {
    const pp::Stmt* statement = node.as_statement();
    switch (statement->kind) {
      case StmtKind::Assign: return 0;
      // An annotation without a value stores nothing.
      case StmtKind::AnnAssign:
        return statement->as<pp::AnnAssign>()->value != nullptr ? std::optional<std::size_t>(1) : std::nullopt;
      case StmtKind::AugAssign: return 2;
      case StmtKind::Delete: return 4;
      default: return std::nullopt;
    }
  }
  if (node.is_expression(ExprKind::NamedExpr)) return 3;
  if (node.is_expression(ExprKind::Call) && is_mutator_call(*node.as_expression()->as<pp::Call>())) return 5;
  return std::nullopt;
}

// Must match the group returned for mutator calls; it sizes the groups array and selects the call
// branch.
constexpr std::size_t kCallGroup = 5;

// Callers pass only nodes whose scope_kind is Comprehension. Any other expression kind would fall
// into the GeneratorExp cast.
const pp::List<pp::Comprehension*>& comprehension_clauses(const ShapeNode& node) {
  if (node.variant == ShapeVariant::GeneratorArgument) return node.as_generator()->generators;
  const pp::Expr* expression = node.as_expression();
  switch (expression->kind) {
    case ExprKind::ListComp: return expression->as<pp::ListComp>()->generators;
    case ExprKind::SetComp: return expression->as<pp::SetComp>()->generators;
    case ExprKind::DictComp: return expression->as<pp::DictComp>()->generators;
    default: return expression->as<pp::GeneratorExp>()->generators;
  }
}

// Every Name identifier in the targets of the comprehension's clauses, whatever its context.
void collect_comprehension_names(const ShapeNode& node, NameSet& names) {
  for (const pp::Comprehension* clause : comprehension_clauses(node)) {
    // Targets are walked in full, so `for a, (b, c) in ...` adds a, b and c.
    for (const ShapeNode& inner : breadth_first_from(ShapeNode::expression(clause->target))) {
      if (inner.is_expression(ExprKind::Name)) names.insert(inner.as_expression()->as<pp::Name>()->id);
    }
  }
}

// Scans every node at any depth, so a single global or nonlocal anywhere makes plain-name targets
// worth checking throughout the module.
bool module_declares_scopes(const NodeList& nodes) {
  for (const ShapeNode& node : nodes) {
    if (node.is_statement(StmtKind::Global) || node.is_statement(StmtKind::Nonlocal)) return true;
  }
  return false;
}

}  // namespace

// Memoised by node index. A function gets its full local bindings, a lambda only its parameter
// names, and any other node an empty scope.
void Resolver::ensure_local_scope(std::uint32_t node) {
  if (node >= nodes.size()) support::panic("scope of a node outside the module walk");
  if (local_scopes.count(node) != 0) return;
  LocalScope scope;
  const ShapeNode& shape = nodes[node];
  if (scope_kind(shape) == ScopeKind::Function) {
    scope = function_local_bindings(*shape.as_statement()->as<pp::FunctionDef>());
  } else if (scope_kind(shape) == ScopeKind::Lambda) {
    for (std::string_view name : argument_names(shape.as_expression()->as<pp::Lambda>()->args)) {
      scope.local_names.insert(name);
    }
  }
  local_scopes.emplace(node, std::move(scope));
}

// Mutator calls give no targets here, because their root is taken from the callee instead.
std::vector<const pp::Expr*> mutation_targets(const ShapeNode& node) {
  std::vector<const pp::Expr*> targets;
  if (node.is_expression(ExprKind::NamedExpr)) {
    targets.push_back(node.as_expression()->as<pp::NamedExpr>()->target);
    return targets;
  }
  if (node.variant != ShapeVariant::Statement) return targets;
  const pp::Stmt* statement = node.as_statement();
  switch (statement->kind) {
    case StmtKind::Assign:
      for (const pp::Expr* target : statement->as<pp::Assign>()->targets) targets.push_back(target);
      break;
    case StmtKind::Delete:
      for (const pp::Expr* target : statement->as<pp::Delete>()->targets) targets.push_back(target);
      break;
    case StmtKind::AugAssign: targets.push_back(statement->as<pp::AugAssign>()->target); break;
    case StmtKind::AnnAssign: targets.push_back(statement->as<pp::AnnAssign>()->target); break;
    default: break;
  }
  return targets;
}

std::vector<MutationRange> outer_mutation_ranges(const pp::Module& module) {
  std::vector<MutationRange> ranges;
  Resolver resolver;
  {
    NodesWithParents walk = breadth_first_with_parents(module);
    resolver.nodes = std::move(walk.nodes);
    resolver.parents = std::move(walk.parents);
  }
  const NodeList& nodes = resolver.nodes;
  const std::size_t count = nodes.size();

  std::array<std::vector<std::uint32_t>, kCallGroup + 1> groups;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (const auto group = candidate_group(nodes[i])) groups[*group].push_back(i);
  }
  bool any_candidate = false;
  for (const auto& group : groups) any_candidate = any_candidate || !group.empty();
  // Returns before any scope tables are built when the module has nothing that could mutate.
  if (!any_candidate) return ranges;

  // Breadth-first order puts every parent before its children, so one pass
  // gives each node its nearest enclosing scope or comprehension, and the
  // node through which it lies inside its nearest function, lambda or class.
  std::vector<ScopeKind> kinds(count);
  for (std::uint32_t i = 0; i < count; ++i) kinds[i] = scope_kind(nodes[i]);
  std::vector<std::uint32_t> enclosing(count, kNoParent);
  std::vector<std::uint32_t> entry(count, 0);
  for (std::uint32_t i = 1; i < count; ++i) {
    const std::uint32_t parent = resolver.parents[i];
    // enclosing skips plain nodes, so it always names an ancestor that has some ScopeKind, or
    // kNoParent at module level.
    enclosing[i] = kinds[parent] != ScopeKind::None ? parent : enclosing[parent];
    const ScopeKind around = kinds[parent];
    // entry[i] is the ancestor, or i itself, whose parent is the nearest function, lambda or
    // class. It tells whether a node lies in a body or in decorators, defaults or annotations.
    entry[i] = (around != ScopeKind::None && around != ScopeKind::Comprehension) ? i : entry[parent];
  }

  resolver.module_names = scope_metadata(module.body, false).bindings;
  const bool declarations = module_declares_scopes(nodes);

  std::vector<std::uint32_t> comprehensions;
  for (std::size_t group = 0; group < groups.size(); ++group) {
    const bool call = group == kCallGroup;
    for (const std::uint32_t candidate : groups[group]) {
      const ShapeNode& node = nodes[candidate];
      const std::vector<const pp::Expr*> targets = mutation_targets(node);
      // With no global or nonlocal declaration, a plain-name assignment inside a function only
      // makes a local. A candidate whose targets are all Names therefore cannot touch outer state.
      if (!call && !declarations) {
        bool all_names = true;
        for (const pp::Expr* target : targets) all_names = all_names && target->kind == ExprKind::Name;
        if (all_names) continue;  // only a global or nonlocal declaration could report it
      }

      comprehensions.clear();
      std::uint32_t owner = enclosing[candidate];
      // Climbs past comprehensions and remembers them, so that their loop variables can later be
      // excluded as roots.
      while (owner != kNoParent && kinds[owner] == ScopeKind::Comprehension) {
        comprehensions.push_back(owner);
        owner = enclosing[owner];
      }
      // Mutations at module level, or whose nearest owner is a class, are never reported.
      if (owner == kNoParent || !is_owner_kind(kinds[owner])) continue;
      const ShapeNode& inside = nodes[entry[candidate]];
      // A function is entered through its body statements; decorators and defaults are expressions
      // that run in the outer scope. A lambda's body is entered through an expression.
      const bool in_body = kinds[owner] == ScopeKind::Function ? inside.variant == ShapeVariant::Statement
                                                               : inside.variant == ShapeVariant::Expression;
      if (!in_body) continue;

      resolver.ensure_local_scope(owner);
      const LocalScope& local = resolver.local_scopes.at(owner);
      // Cached per owner: the union of local names of every enclosing function and lambda. Classes
      // are skipped because nested functions cannot see class-scope names.
      auto outer = resolver.outer_names.find(owner);
      if (outer == resolver.outer_names.end()) {
        NameSet names;
        for (std::uint32_t at = enclosing[owner]; at != kNoParent; at = enclosing[at]) {
          if (!is_owner_kind(kinds[at])) continue;
          resolver.ensure_local_scope(at);
          const NameSet& more = resolver.local_scopes.at(at).local_names;
          names.insert(more.begin(), more.end());
        }
        outer = resolver.outer_names.emplace(owner, std::move(names)).first;
      }
      const NameSet& enclosing_names = outer->second;
      const auto in_outer = [&](std::string_view name) {
        return resolver.module_names.count(name) != 0 || enclosing_names.count(name) != 0;
      };
      NameSet comprehension_names;
      for (std::uint32_t at : comprehensions) collect_comprehension_names(nodes[at], comprehension_names);
      const auto declared = [&](std::string_view name) {
        return local.global_names.count(name) != 0 || local.nonlocal_names.count(name) != 0;
      };

      if (call) {
        const pp::Call* expression = node.as_expression()->as<pp::Call>();
        const auto root = attribute_root_name(*expression->func->as<pp::Attribute>()->value);
        if (!root || comprehension_names.count(*root) != 0) continue;
        // For example, `items.append(x)` inside `def f():`, with a module-level `items = []` and
        // no local `items`, is reported.
        if (declared(*root) || (local.local_names.count(*root) == 0 && in_outer(*root))) {
          ranges.emplace_back(expression->range.start, expression->range.end);
        }
        continue;
      }
      for (const pp::Expr* target : targets) {
        const auto root = attribute_root_name(*target);
        if (!root || comprehension_names.count(*root) != 0) continue;
        // A global or nonlocal declaration reports even a plain Name target such as `counter = 0`.
        bool report = declared(*root);
        if (!report) {
          // An undeclared plain Name only makes a local, and a root bound locally belongs to the
          // function itself.
          if (target->kind == ExprKind::Name || local.local_names.count(*root) != 0) continue;
          report = in_outer(*root);
        }
        if (report) {
          ranges.emplace_back(target->range.start, target->range.end);
          // At most one range per statement: the first target that qualifies ends the loop.
          break;
        }
      }
    }
  }
  return ranges;
}

}  // namespace vorlen::facts
