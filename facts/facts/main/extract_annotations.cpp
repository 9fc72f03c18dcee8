// Missing annotations of one module.
#include "facts/facts/main/extract_annotations.hpp"

#include <array>

#include "facts/facts/helpers/annotations.hpp"
#include "facts/facts/helpers/traversal.hpp"

namespace vorlen::facts {
namespace {

// Module-level names that are never reported as unannotated variables.
constexpr std::array<std::string_view, 4> kExemptModuleVariables = {"__all__", "__match_args__", "__slots__",
                                                                    "__version__"};
// Class-body names that are exempt in the same way.
constexpr std::array<std::string_view, 3> kExemptClassVariables = {"__match_args__", "__slots__", "__test__"};

}  // namespace

AnnotationRows extract_annotations(const python_parser::Module& module, const positions::LineIndex& index,
                                   std::string_view source) {
  AnnotationRows rows;
  AnnotationVisitor visitor(index, source, rows);
  // The visitor is started at each top-level statement in turn, not at the module node, and writes
  // into rows through the reference it holds.
  for (const pp::Stmt* statement : module.body) visitor.visit(ShapeNode::statement(statement));
  // Only statements directly in the module body are checked as module variables.
  for (const pp::Stmt* statement : module.body) {
    variable_rows(*statement, kExemptModuleVariables, index, source, rows.module_variables);
  }
  // Classes at any depth are visited, but only the statements directly in each class body are
  // checked. Enumeration classes are skipped entirely.
  for (const ShapeNode& node : breadth_first_from(ShapeNode::module(&module))) {
    if (!node.is_statement(pp::StmtKind::ClassDef)) continue;
    const auto* definition = node.as_statement()->as<pp::ClassDef>();
    if (is_enumeration_class(*definition)) continue;
    for (const pp::Stmt* statement : definition->body) {
      variable_rows(*statement, kExemptClassVariables, index, source, rows.class_variables);
    }
  }
  return rows;
}

}  // namespace vorlen::facts
