// Class declarations at any depth, with the methods defined directly in their bodies.
#include "facts/facts/main/extract_class_declarations.hpp"

#include "facts/facts/helpers/declarations.hpp"
#include "facts/facts/helpers/traversal.hpp"

namespace vorlen::facts {

std::vector<ClassDeclarationRow> extract_class_declarations(const python_parser::Module& module,
                                                            const positions::LineIndex& index,
                                                            std::string_view source) {
  std::vector<ClassDeclarationRow> rows;
  // The walk keeps parents so that each class can tell whether its immediate parent is the module
  // itself.
  const NodesWithParents walk = breadth_first_with_parents(module);
  for (std::size_t i = 0; i < walk.nodes.size(); ++i) {
    const ShapeNode& node = walk.nodes[i];
    if (!node.is_statement(pp::StmtKind::ClassDef)) continue;
    const auto* definition = node.as_statement()->as<pp::ClassDef>();
    ClassDeclarationRow row;
    row.location = start_of(node, index, source);
    row.name = std::string(definition->name.name);
    row.base_names = base_name_list(*definition);
    // Only function definitions that stand directly in the class body are listed, in body order,
    // each with its name, decorator names and start. Definitions nested deeper are not.
    for (const pp::Stmt* member : definition->body) {
      if (!member->is<pp::FunctionDef>()) continue;
      const auto* method = member->as<pp::FunctionDef>();
      row.methods.push_back({std::string(method->name.name), decorator_name_list(method->decorator_list),
                             start_of(ShapeNode::statement(member), index, source)});
    }
    row.decorator_names = decorator_name_list(definition->decorator_list);
    const std::uint32_t parent = walk.parents[i];
    // True only when the immediate parent is the module node. A class inside a module-level `if`
    // has that statement as its parent, so it is not top-level.
    row.is_top_level = parent != kNoParent && walk.nodes[parent].variant == ShapeVariant::Module;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vorlen::facts
