// Recognising in-place mutations: mutator method calls and attribute or item assignments.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "facts/facts/helpers/shape.hpp"

namespace vorlen::facts {

// A call whose callee is an attribute named add, pop, clear, append, extend,
// insert, remove, update or setdefault.
bool is_mutator_call(const pp::Call& call);

// Strips Attribute and Subscript layers; the Name that remains, if any.
std::optional<std::string_view> attribute_root_name(const pp::Expr& expression);

// The root names of a mutation site in order; empty when the node is none.
std::vector<std::string_view> mutation_roots(const ShapeNode& node);

}  // namespace vorlen::facts
