// A static index of a module's top-level bindings, name resolution through it, and parametrize dimensions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "facts/facts/harness_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

namespace pp = ::vorlen::python_parser;

struct StaticReferenceHash {
  std::size_t operator()(const StaticReferenceRow& row) const {
    const std::size_t a = std::hash<std::string>{}(row.module);
    return a ^ (std::hash<std::string>{}(row.name) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

using NameSet = std::unordered_set<std::string_view>;

// The bindings made by the statements directly in a module body. Views point
// into the parsed module, which must outlive the index.
struct BindingIndex {
  std::unordered_map<std::string_view, std::unordered_set<StaticReferenceRow, StaticReferenceHash>> from_imports;
  std::unordered_map<std::string_view, std::unordered_set<std::string_view>> module_imports;
  NameSet local_names;
  std::unordered_map<std::string_view, std::vector<const pp::Expr*>> sequence_assignments;
  // How often each name is bound outside function and class bodies, at any
  // depth of compound statements.
  std::unordered_map<std::string_view, std::uint32_t> module_binding_counts;

  // The import target the expression denotes; nothing when its first name is
  // shadowed, local, bound more than once or not imported in the right way.
  std::optional<StaticReferenceRow> resolve_expression(const pp::Expr& expression, const NameSet& shadowed) const;

  // A call whose callee resolves to the tool's own `RuleCase`.
  bool is_rule_case_call(const pp::Expr& expression, const NameSet& shadowed) const;
};

BindingIndex index_module_bindings(const pp::Module& module);

// False when no expression of the module can resolve to `name` of `module`
// (one dotted part): no top-level import binds that module or imports that
// name from it. Reads only the module body, so callers skip the index then.
bool may_resolve_to(const pp::Module& module, std::string_view module_name, std::string_view name);

// `a.b.c` gives a, b, c; nothing when anything but a Name stands at the root.
std::optional<std::vector<std::string_view>> expression_parts(const pp::Expr& expression);

// The function's parameter names and every name bound inside the searched statement.
NameSet function_shadowed_names(const pp::Stmt& statement, const pp::FunctionDef& definition);

// One row per `pytest.mark.parametrize(...)` decorator, in decorator order.
std::vector<DimensionRow> dimension_rows(const pp::FunctionDef& definition, const BindingIndex& bindings,
                                         const positions::LineIndex& index, std::string_view source);

}  // namespace vorlen::facts
