// Where functions and lambdas change state owned by an enclosing scope.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "facts/facts/helpers/scopes.hpp"
#include "facts/facts/helpers/traversal.hpp"

namespace vorlen::facts {

// Start and end byte offsets of a mutated target or of a mutating call.
using MutationRange = std::pair<std::uint32_t, std::uint32_t>;

// The working state of one run of outer_mutation_ranges.
struct Resolver {
  NodeList nodes;  // breadth-first; node 0 is the module
  std::vector<std::uint32_t> parents;
  NameSet module_names;  // module-level bindings, imports not counted
  std::unordered_map<std::uint32_t, LocalScope> local_scopes;
  // For a function or lambda: the local names of every function and lambda around it.
  std::unordered_map<std::uint32_t, NameSet> outer_names;

  // Computes the scope of the node on first request: a function's local
  // bindings, a lambda's parameters, nothing for any other node.
  void ensure_local_scope(std::uint32_t node);
};

// The node's target expressions in source order: every target of an Assign or
// Delete, the single target of an AugAssign, AnnAssign or NamedExpr.
std::vector<const pp::Expr*> mutation_targets(const ShapeNode& node);

// One range per mutating candidate, grouped by candidate kind (assignments,
// annotated assignments, augmented assignments, walrus, del, calls), each
// group in breadth-first order. Duplicates are kept.
std::vector<MutationRange> outer_mutation_ranges(const pp::Module& module);

}  // namespace vorlen::facts
