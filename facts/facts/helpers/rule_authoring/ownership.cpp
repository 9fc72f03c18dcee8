// Enclosing definitions and loops from one pass over the parent links.
#include "facts/facts/helpers/rule_authoring/ownership.hpp"

#include "facts/facts/helpers/functions.hpp"

namespace vorlen::facts {

namespace {
// One flag per node: true for a statement whose kind the predicate accepts, false for expressions
// and every other variant.
std::vector<bool> statements_of(const NodeList& nodes, bool (*wanted)(pp::StmtKind)) {
  std::vector<bool> marked(nodes.size(), false);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    marked[i] = nodes[i].variant == ShapeVariant::Statement && wanted(nodes[i].as_statement()->kind);
  }
  return marked;
}

bool is_class(pp::StmtKind kind) { return kind == pp::StmtKind::ClassDef; }
// Accepts whatever kinds pp::FunctionDef::matches accepts; identity then reads those nodes as
// pp::FunctionDef.
bool is_function(pp::StmtKind kind) { return pp::FunctionDef::matches(kind); }
// Only statement loops are marked; comprehensions are expressions and never are.
bool is_loop(pp::StmtKind kind) {
  return kind == pp::StmtKind::For || kind == pp::StmtKind::AsyncFor || kind == pp::StmtKind::While;
}
}  // namespace

// Each table holds, per node, its nearest marked ancestor or kNoParent, built once here so later
// queries only follow that chain.
Ownership::Ownership(const NodesWithParents& walk, const positions::LineIndex& index, std::string_view source)
    : walk_(walk),
      index_(index),
      source_(source),
      classes_(enclosing_marked(walk, statements_of(walk.nodes, is_class))),
      functions_(enclosing_marked(walk, statements_of(walk.nodes, is_function))),
      loops_(enclosing_marked(walk, statements_of(walk.nodes, is_loop))) {}

// Precondition: the node is a ClassDef or a function definition, because every statement that is
// not a ClassDef is read as pp::FunctionDef.
DefinitionIdentityRow Ownership::identity(std::uint32_t definition) const {
  const ShapeNode& node = walk_.nodes.at(definition);
  const pp::Stmt* statement = node.as_statement();
  std::string_view name = statement->kind == pp::StmtKind::ClassDef ? statement->as<pp::ClassDef>()->name.name
                                                                     : statement->as<pp::FunctionDef>()->name.name;
  // Line and column come from the node's start, resolved through the line index over the source.
  const auto [line, column] = start_of(node, index_, source_);
  return DefinitionIdentityRow{std::string(name), line, column};
}

std::vector<DefinitionIdentityRow> Ownership::chain(const std::vector<std::uint32_t>& enclosing,
                                                    std::uint32_t node) const {
  std::vector<DefinitionIdentityRow> rows;
  // Follows the table from the node outward, so rows come innermost first and cost one step per
  // enclosing definition.
  for_each_enclosing(enclosing, node, [&](std::uint32_t definition) { rows.push_back(identity(definition)); });
  return rows;
}

std::vector<DefinitionIdentityRow> Ownership::enclosing_classes(std::uint32_t node) const {
  return chain(classes_, node);
}

std::vector<DefinitionIdentityRow> Ownership::enclosing_functions(std::uint32_t node) const {
  return chain(functions_, node);
}

std::optional<DefinitionIdentityRow> Ownership::innermost_class(std::uint32_t node) const {
  // at() checks the node index, so an index past the walk throws std::out_of_range.
  if (classes_.at(node) == kNoParent) return std::nullopt;
  return identity(classes_[node]);
}

std::optional<DefinitionIdentityRow> Ownership::innermost_function(std::uint32_t node) const {
  if (functions_.at(node) == kNoParent) return std::nullopt;
  return identity(functions_[node]);
}

std::vector<std::uint32_t> Ownership::enclosing_function_nodes(std::uint32_t node) const {
  std::vector<std::uint32_t> nodes;
  for_each_enclosing(functions_, node, [&](std::uint32_t definition) { nodes.push_back(definition); });
  return nodes;
}

}  // namespace vorlen::facts
