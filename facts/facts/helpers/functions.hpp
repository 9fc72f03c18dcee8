// Function order, enclosing functions, callee and parameter names shared by the function-level families.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "facts/facts/helpers/traversal.hpp"

namespace vorlen::facts {

// Node indices of every FunctionDef in breadth-first order, then of every AsyncFunctionDef.
std::vector<std::uint32_t> function_positions(const NodeList& nodes);

// For each node, the index of the nearest enclosing node (never itself) that is
// marked, or kNoParent. Following these links from a node visits exactly its
// marked ancestors, innermost first, in time proportional to their number, so
// deep expression chains cost nothing extra.
std::vector<std::uint32_t> enclosing_marked(const NodesWithParents& walk, const std::vector<bool>& marked);

template <typename Visit>
void for_each_enclosing(const std::vector<std::uint32_t>& enclosing, std::uint32_t node, Visit&& visit) {
  for (std::uint32_t at = enclosing[node]; at != kNoParent; at = enclosing[at]) visit(at);
}

// `os.path.join`, `self.items.append`; `make().run` gives `run`; nothing for other callees.
std::optional<std::string> dotted_call_name(const pp::Expr& callee);

// Names assigned by a node: the plain Name targets of an Assign or AnnAssign.
std::vector<std::string_view> assigned_target_names(const ShapeNode& node);

// The names of every parameter of a function or lambda: positional-only,
// ordinary, `*args`, keyword-only and `**kwargs`, in that order (a lambda
// without parameters has none). Callers that need a set make one.
std::vector<std::string_view> argument_names(const pp::Arguments* parameters);

// Every parameter name of a definition except "self" and "cls".
std::unordered_set<std::string_view> nonreceiver_parameter_names(const pp::FunctionDef& definition);

// Name to kind text ("positional_only", ..., "kwarg"), later entries replacing
// earlier ones, without "self" and "cls".
std::unordered_map<std::string_view, const char*> nonreceiver_parameter_kinds(const pp::FunctionDef& definition);

// At least two bytes, beginning and ending with "__".
bool is_dunder_name(std::string_view name);

// Some decorator's name is at least 7 bytes long and ends with ".setter".
bool has_setter_decorator(const pp::FunctionDef& definition);

}  // namespace vorlen::facts
