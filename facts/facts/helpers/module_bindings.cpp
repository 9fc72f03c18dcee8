// The module binding index, static resolution and parametrize dimensions.
#include "facts/facts/helpers/module_bindings.hpp"

#include <algorithm>

#include "facts/facts/helpers/functions.hpp"
#include "facts/facts/helpers/traversal.hpp"
#include "support/unicode.hpp"

namespace vorlen::facts {
namespace {

using pp::ExprKind;

// Module and name that is_rule_case_call requires a resolved callee to match.
constexpr std::string_view kToolModule = "vorlen";
constexpr std::string_view kRuleCase = "RuleCase";

// With no dot, find gives npos and the whole name is kept: "os.path" gives "os", and "os" gives
// "os".
std::string_view first_dotted_part(std::string_view name) { return name.substr(0, name.find('.')); }

// The name an import alias binds: its `as` name, else the first part of the imported name.
std::string_view import_bound_name(const pp::Alias& alias) {
  // `import a.b.c` binds "a"; `import a.b as x` binds "x".
  return alias.asname.present() ? alias.asname.name : first_dotted_part(alias.name);
}

// The module a plain import binds to that name: the whole dotted name under
// an `as` name, else its first part.
std::string_view import_module_path(const pp::Alias& alias) {
  // `import a.b` gives "a" for the name "a"; `import a.b as x` gives "a.b" for the name "x".
  return alias.asname.present() ? alias.name : first_dotted_part(alias.name);
}

// Only list and tuple displays are treated as sequences here; sets are not.
const pp::List<pp::Expr*>* display_elements(const pp::Expr& expression) {
  if (expression.kind == ExprKind::List) return &expression.as<pp::ListExpr>()->elts;
  if (expression.kind == ExprKind::Tuple) return &expression.as<pp::Tuple>()->elts;
  return nullptr;
}

// Python's str.isspace: White_Space and the four information separators.
bool is_python_space(char32_t c) { return (c >= 0x1C && c <= 0x1F) || support::unicode::is_white_space(c); }

// Trims whole code points from each end; an invalid UTF-8 sequence stops the trim and stays in the
// result.
std::string_view trim_python_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto decoded = support::unicode::decode(text, begin);
    if (!decoded.valid || !is_python_space(decoded.code_point)) break;
    begin += decoded.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const auto decoded = support::unicode::decode_before(text, end);
    if (!decoded.valid || !is_python_space(decoded.code_point)) break;
    end -= decoded.length;
  }
  return text.substr(begin, end - begin);
}

// Splits on every comma, trims each piece and drops empty ones: "x, y,,z " gives x, y and z; an
// empty string gives none.
std::vector<std::string> split_names(std::string_view text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = text.find(',', at);
    const std::string_view piece =
        trim_python_space(text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    if (!piece.empty()) names.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return names;
}

bool is_plain_string(const pp::Expr& expression) {
  return expression.kind == ExprKind::Constant && expression.as<pp::Constant>()->value_kind == pp::ConstantKind::Str;
}

// Counts every binding of a name outside function and class bodies.
void count_module_bindings(const pp::Module& module, std::unordered_map<std::string_view, std::uint32_t>& counts) {
  NodeList stack;
  NodeList scratch;
  // Only statements reachable from the module body are pushed; visiting order does not affect the
  // counts.
  push_statements(module.body, stack);
  // Each binding occurrence adds one, so `X = 1` and a later `for X in y` give X a count of 2.
  const auto bind = [&](std::string_view name) { ++counts[name]; };
  while (!stack.empty()) {
    const ShapeNode node = stack.back();
    stack.pop_back();
    scratch.clear();
    children(node, scratch);
    // skip_first drops leading children; drop_statements drops only nested statements, so
    // decorators, defaults and bases of a def or class are still searched at module level.
    std::size_t skip_first = 0;
    bool drop_statements = false;
    switch (node.variant) {
      case ShapeVariant::Statement: {
        const pp::Stmt* statement = node.as_statement();
        if (statement->is<pp::FunctionDef>()) {
          // A def or class binds its own name in the module, while its body belongs to another
          // scope.
          bind(statement->as<pp::FunctionDef>()->name.name);
          drop_statements = true;
        } else if (statement->is<pp::ClassDef>()) {
          bind(statement->as<pp::ClassDef>()->name.name);
          drop_statements = true;
        } else if (statement->is<pp::Import>()) {
          for (const pp::Alias* alias : statement->as<pp::Import>()->names) bind(import_bound_name(*alias));
        } else if (statement->is<pp::ImportFrom>()) {
          for (const pp::Alias* alias : statement->as<pp::ImportFrom>()->names) {
            // A star import binds no name that can be counted.
            if (alias->name != "*") bind(import_bound_name(*alias));
          }
        } else if (statement->is<pp::AnnAssign>() && statement->as<pp::AnnAssign>()->value == nullptr) {
          // Dropping the first child keeps a bare `x: int` from counting x.
          skip_first = 1;  // an annotation alone binds nothing
        }
        break;
      }
      case ShapeVariant::Expression: {
        const pp::Expr* expression = node.as_expression();
        // Any Name in Store context counts, which covers assignment, for, with and walrus targets.
        if (expression->kind == ExprKind::Name && expression->ctx == pp::ExprContext::Store) {
          bind(expression->as<pp::Name>()->id);
        } else if (expression->kind == ExprKind::Lambda) {
          scratch.resize(1);  // the parameters, whose defaults belong to the module; not the body
        }
        break;
      }
      case ShapeVariant::Comprehension: skip_first = 1; break;  // the clause's own variables
      case ShapeVariant::ExceptHandler:
        if (node.as_handler()->name.present()) bind(node.as_handler()->name.name);
        break;
      case ShapeVariant::Pattern: {
        const pp::Pattern* pattern = node.as_pattern();
        // Capture patterns, star captures and a mapping's `**rest` each bind their name.
        if (pattern->kind == pp::PatternKind::MatchAs && pattern->as<pp::MatchAs>()->name.present()) {
          bind(pattern->as<pp::MatchAs>()->name.name);
        } else if (pattern->kind == pp::PatternKind::MatchStar && pattern->as<pp::MatchStar>()->name.present()) {
          bind(pattern->as<pp::MatchStar>()->name.name);
        } else if (pattern->kind == pp::PatternKind::MatchMapping &&
                   pattern->as<pp::MatchMapping>()->rest.present()) {
          bind(pattern->as<pp::MatchMapping>()->rest.name);
        }
        break;
      }
      default: break;
    }
    for (std::size_t i = skip_first; i < scratch.size(); ++i) {
      if (drop_statements && scratch[i].variant == ShapeVariant::Statement) continue;
      stack.push_back(scratch[i]);
    }
  }
}

}  // namespace

// Collects attribute names from the right, then reverses: `a.b.c` gives [a, b, c]; `f().x` or
// `a[0].b` give nothing.
std::optional<std::vector<std::string_view>> expression_parts(const pp::Expr& expression) {
  std::vector<std::string_view> parts;
  const pp::Expr* current = &expression;
  while (current->kind == ExprKind::Attribute) {
    parts.push_back(current->as<pp::Attribute>()->attr.name);
    current = current->as<pp::Attribute>()->value;
  }
  if (current->kind != ExprKind::Name) return std::nullopt;
  parts.push_back(current->as<pp::Name>()->id);
  std::reverse(parts.begin(), parts.end());
  return parts;
}

BindingIndex index_module_bindings(const pp::Module& module) {
  BindingIndex index;
  // Only top-level statements are indexed here; imports or assignments nested in `if` or `try` are
  // still counted by count_module_bindings below.
  for (const pp::Stmt* statement : module.body) {
    if (statement->is<pp::Import>()) {
      for (const pp::Alias* alias : statement->as<pp::Import>()->names) {
        // Each bound name maps to a set of module paths; `import a.b` and `import a.c` both add
        // "a" under "a" and stay one path, while two different `as` imports of one name make two.
        index.module_imports[import_bound_name(*alias)].insert(import_module_path(*alias));
      }
    } else if (statement->is<pp::ImportFrom>()) {
      const auto* from = statement->as<pp::ImportFrom>();
      // Relative imports and `from . import x` are left out, as is a star import below.
      if (from->level != 0 || !from->has_module) continue;
      for (const pp::Alias* alias : from->names) {
        if (alias->name == "*") continue;
        index.from_imports[import_bound_name(*alias)].insert(
            StaticReferenceRow{std::string(from->module), std::string(alias->name)});
      }
    } else if (statement->is<pp::FunctionDef>()) {
      index.local_names.insert(statement->as<pp::FunctionDef>()->name.name);
    } else if (statement->is<pp::ClassDef>()) {
      index.local_names.insert(statement->as<pp::ClassDef>()->name.name);
    } else if (statement->is<pp::Assign>()) {
      const auto* assign = statement->as<pp::Assign>();
      // Every plain Name target is a local name; only a list or tuple value is also kept as a
      // sequence, once per target, so `A = B = [1]` records it under both.
      const bool sequence = display_elements(*assign->value) != nullptr;
      for (const pp::Expr* target : assign->targets) {
        // Tuple, attribute and subscript targets are skipped.
        if (target->kind != ExprKind::Name) continue;
        index.local_names.insert(target->as<pp::Name>()->id);
        if (sequence) index.sequence_assignments[target->as<pp::Name>()->id].push_back(assign->value);
      }
    } else if (statement->is<pp::AnnAssign>()) {
      const auto* assign = statement->as<pp::AnnAssign>();
      if (assign->target->kind != ExprKind::Name) continue;
      const std::string_view name = assign->target->as<pp::Name>()->id;
      index.local_names.insert(name);
      if (assign->value != nullptr && display_elements(*assign->value) != nullptr) {
        index.sequence_assignments[name].push_back(assign->value);
      }
    }
  }
  // Counts cover all module-level bindings, nested in compound statements too, so dimension_rows
  // can require a name to be bound exactly once.
  count_module_bindings(module, index.module_binding_counts);
  return index;
}

// True when a top-level absolute import could bind module_name: a plain import compares its module
// path, so `import a.b` matches "a" but not "a.b" without `as`; a from-import must name exactly
// `name`, with or without `as`.
bool may_resolve_to(const pp::Module& module, std::string_view module_name, std::string_view name) {
  for (const pp::Stmt* statement : module.body) {
    if (statement->is<pp::Import>()) {
      for (const pp::Alias* alias : statement->as<pp::Import>()->names) {
        if (import_module_path(*alias) == module_name) return true;
      }
    } else if (statement->is<pp::ImportFrom>()) {
      const auto* from = statement->as<pp::ImportFrom>();
      if (from->level != 0 || !from->has_module || from->module != module_name) continue;
      for (const pp::Alias* alias : from->names) {
        if (alias->name == name) return true;
      }
    }
  }
  return false;
}

std::optional<StaticReferenceRow> BindingIndex::resolve_expression(const pp::Expr& expression,
                                                                   const NameSet& shadowed) const {
  const auto parts = expression_parts(expression);
  if (!parts || parts->empty()) return std::nullopt;
  const std::string_view first = parts->front();
  // A parameter, local binding or module-level definition of the head name hides any import of it.
  if (shadowed.count(first) || local_names.count(first)) return std::nullopt;
  const auto modules = module_imports.find(first);
  const auto rows = from_imports.find(first);
  // A name bound by both kinds of import has more than one binding.
  if (modules != module_imports.end() && rows != from_imports.end()) return std::nullopt;
  if (parts->size() >= 2) {
    // A dotted reference needs the head bound by plain imports to exactly one path; middle parts
    // extend the module and the last part is the name: with `import os`, `os.path.join` gives
    // module "os.path", name "join".
    if (modules == module_imports.end() || modules->second.size() != 1) return std::nullopt;
    StaticReferenceRow row{std::string(*modules->second.begin()), std::string(parts->back())};
    for (std::size_t i = 1; i + 1 < parts->size(); ++i) {
      row.module += '.';
      row.module += (*parts)[i];
    }
    return row;
  }
  // A bare name resolves only through a single from-import row: after `from vorlen import
  // RuleCase`, `RuleCase` gives {vorlen, RuleCase}; a bare name bound only by `import` gives
  // nothing.
  if (rows == from_imports.end() || rows->second.size() != 1) return std::nullopt;
  return *rows->second.begin();
}

bool BindingIndex::is_rule_case_call(const pp::Expr& expression, const NameSet& shadowed) const {
  if (expression.kind != ExprKind::Call) return false;
  const auto target = resolve_expression(*expression.as<pp::Call>()->func, shadowed);
  // Both `vorlen.RuleCase(...)` under `import vorlen` and `RuleCase(...)` after the from-import
  // qualify; a call through a shadowed or locally bound name does not.
  return target && target->module == kToolModule && target->name == kRuleCase;
}

NameSet function_shadowed_names(const pp::Stmt& statement, const pp::FunctionDef& definition) {
  // Parameters plus every name the walk finds bound inside the statement: nested def and class
  // names, import names and Store-context Names.
  const std::vector<std::string_view> parameters = argument_names(definition.args);
  NameSet names(parameters.begin(), parameters.end());
  for (const ShapeNode& node : breadth_first_from(ShapeNode::statement(&statement))) {
    if (node.variant == ShapeVariant::Statement) {
      const pp::Stmt* inner = node.as_statement();
      if (inner->is<pp::FunctionDef>()) {
        // The definition's own name is bound in the enclosing scope, so it is not added.
        if (inner != &definition) names.insert(inner->as<pp::FunctionDef>()->name.name);
      } else if (inner->is<pp::ClassDef>()) {
        names.insert(inner->as<pp::ClassDef>()->name.name);
      } else if (inner->is<pp::Import>()) {
        for (const pp::Alias* alias : inner->as<pp::Import>()->names) names.insert(import_bound_name(*alias));
      } else if (inner->is<pp::ImportFrom>()) {
        for (const pp::Alias* alias : inner->as<pp::ImportFrom>()->names) names.insert(import_bound_name(*alias));
      }
    } else if (node.is_expression(ExprKind::Name) && node.as_expression()->ctx == pp::ExprContext::Store) {
      names.insert(node.as_expression()->as<pp::Name>()->id);
    }
  }
  return names;
}

std::vector<DimensionRow> dimension_rows(const pp::FunctionDef& definition, const BindingIndex& bindings,
                                         const positions::LineIndex& index, std::string_view source) {
  // Matched by spelling alone: the callee must read exactly `pytest.mark.parametrize`, without
  // import resolution, so `mark.parametrize` after `from pytest import mark` is skipped.
  static const std::vector<std::string_view> kParametrize = {"pytest", "mark", "parametrize"};
  std::vector<DimensionRow> rows;
  // An empty set means each case callee is resolved against module bindings only.
  const NameSet no_shadowing;
  for (const pp::Expr* decorator : definition.decorator_list) {
    if (decorator->kind != ExprKind::Call) continue;
    const auto* call = decorator->as<pp::Call>();
    const auto parts = expression_parts(*call->func);
    if (!parts || *parts != kParametrize) continue;
    DimensionRow row;
    row.decorator_location = start_of(ShapeNode::expression(decorator), index, source);
    // Names come only from a plain string first argument; a list of names or anything else leaves
    // row.names empty.
    if (!call->args.empty() && is_plain_string(*call->args[0])) {
      row.names = split_names(call->args[0]->as<pp::Constant>()->text);
    }
    // The start offset is clamped to the source size before locating its line.
    const std::uint32_t decorator_line =
        index.locate(std::min<std::uint64_t>(decorator->range.start, source.size())).first;
    // Without a second positional argument the row has no values location and stays non-dynamic
    // with no cases.
    if (call->args.size() >= 2) {
      const pp::Expr* values = call->args[1];
      row.values_location = start_of(ShapeNode::expression(values), index, source);
      const pp::List<pp::Expr*>* elements = display_elements(*values);
      if (elements == nullptr && values->kind == ExprKind::Name) {
        const std::string_view name = values->as<pp::Name>()->id;
        const auto assigned = bindings.sequence_assignments.find(name);
        const auto bound = bindings.module_binding_counts.find(name);
        if (!bindings.from_imports.count(name) && assigned != bindings.sequence_assignments.end() &&
            assigned->second.size() == 1 && bound != bindings.module_binding_counts.end() && bound->second == 1 &&
            start_of(ShapeNode::expression(assigned->second.front()), index, source).first < decorator_line) {
          elements = display_elements(*assigned->second.front());
        }
      }
      if (elements == nullptr) {
        // Anything still unresolved, such as a call or a comprehension, makes the dimension
        // dynamic.
        row.dynamic = true;
      } else {
        for (const pp::Expr* element : *elements) {
          // One element that is not a RuleCase call discards the cases already collected and marks
          // the dimension dynamic; an empty list gives no cases and stays non-dynamic.
          if (!bindings.is_rule_case_call(*element, no_shadowing)) {
            row.case_locations.clear();
            row.dynamic = true;
            break;
          }
          row.case_locations.push_back(start_of(ShapeNode::expression(element), index, source));
        }
      }
    }
    // One row per parametrize decorator, in decorator order.
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vorlen::facts
