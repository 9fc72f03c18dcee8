// Which class and function definitions enclose a node, and whether a loop statement does.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "facts/facts/helpers/traversal.hpp"
#include "facts/facts/models.hpp"

namespace vorlen::facts {

// The nearest enclosing class, function and loop statement of every node of
// one breadth-first walk, found once for the whole walk so that a node's
// enclosing definitions cost only their own number, however deep the node
// stands. A definition's decorators, parameters, annotations and bases lie
// inside it; every descendant of a `for` or `while` statement is in a loop,
// comprehensions are not loops.
class Ownership {
 public:
  Ownership(const NodesWithParents& walk, const positions::LineIndex& index, std::string_view source);

  // Innermost first.
  std::vector<DefinitionIdentityRow> enclosing_classes(std::uint32_t node) const;
  std::vector<DefinitionIdentityRow> enclosing_functions(std::uint32_t node) const;
  std::optional<DefinitionIdentityRow> innermost_class(std::uint32_t node) const;
  std::optional<DefinitionIdentityRow> innermost_function(std::uint32_t node) const;
  // Node indices of the enclosing function definitions, innermost first.
  std::vector<std::uint32_t> enclosing_function_nodes(std::uint32_t node) const;
  bool has_loop_ancestor(std::uint32_t node) const { return loops_[node] != kNoParent; }

  // The name and span start of a ClassDef or function definition node.
  DefinitionIdentityRow identity(std::uint32_t definition) const;

 private:
  std::vector<DefinitionIdentityRow> chain(const std::vector<std::uint32_t>& enclosing, std::uint32_t node) const;

  const NodesWithParents& walk_;
  const positions::LineIndex& index_;
  std::string_view source_;
  std::vector<std::uint32_t> classes_;
  std::vector<std::uint32_t> functions_;
  std::vector<std::uint32_t> loops_;
};

}  // namespace vorlen::facts
