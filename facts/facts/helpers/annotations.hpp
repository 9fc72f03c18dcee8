// Missing annotations: the statement walker for parameters, returns and locals, and variable rows.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "facts/facts/helpers/scopes.hpp"
#include "facts/facts/models.hpp"
#include "facts/positions/models.hpp"

namespace vorlen::facts {

// A definition's parameters: positional-only, ordinary, keyword-only, then
// `*args`, then `**kwargs` (not the order of the syntax tree's fields).
std::vector<const pp::Arg*> ordered_parameters(const pp::FunctionDef& definition);

// A class with a positional base named `Enum` or `StrEnum` (a Name or the
// attribute of an Attribute).
bool is_enumeration_class(const pp::ClassDef& definition);

// Appends a row for every bare Name target of an Assign or AugAssign that is
// not exempt; other statements give nothing.
void variable_rows(const pp::Stmt& statement, std::span<const std::string_view> exempt,
                   const positions::LineIndex& index, std::string_view source, std::vector<NamedLocationRow>& rows);

// Depth-first walk over statements that fills the parameter, return and local
// rows. One set of names per open function tells which locals were already
// reported or annotated.
class AnnotationVisitor {
 public:
  AnnotationVisitor(const positions::LineIndex& index, std::string_view source, AnnotationRows& rows)
      : index_(index), source_(source), rows_(rows) {}

  // Walks the node and everything under it that is a statement or a clause
  // holding statements; expressions are never entered.
  void visit(const ShapeNode& node);

 private:
  enum class StepKind : std::uint8_t { Visit, ClassMember, CloseScope, LeaveClass };
  struct Step {
    StepKind kind;
    ShapeNode node;
    bool enumeration = false;  // ClassMember: the class is an enumeration
  };

  void function(const pp::FunctionDef& definition);
  void assignment(const pp::Stmt& statement);
  void push_statement_children(const ShapeNode& node);

  const positions::LineIndex& index_;
  std::string_view source_;
  AnnotationRows& rows_;
  std::vector<NameSet> scopes_;  // innermost last
  std::uint32_t class_depth_ = 0;
  std::vector<Step> stack_;
  NodeList scratch_;
};

}  // namespace vorlen::facts
