// How reference expressions are spelled, and what assignment statements bind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "facts/facts/helpers/shape.hpp"
#include "facts/facts/rule_authoring_models.hpp"

namespace vorlen::facts {

// Kind, lenient name, base name, receiver base name and strict parts of one expression.
QualifiedReferenceRow qualified_reference(const pp::Expr& expression);

// `a.b.c` for a chain rooted at a name; the attribute path below a call,
// subscript or literal (`f().b.c` gives `b.c`); nothing for other kinds.
std::optional<std::string> lenient_reference_name(const pp::Expr& expression);

// The id of a name, the attribute of an attribute, looking through subscripts;
// a view into the tree.
std::optional<std::string_view> reference_base_name(const pp::Expr& expression);

// The dotted path of a chain rooted at a plain name, subscripts looked through
// at every level; empty for any other chain.
std::vector<std::string> strict_reference_parts(const pp::Expr& expression);

// The targets and optional value of an Assign or AnnAssign statement; nothing
// for any other node.
struct AssignmentParts {
  std::vector<const pp::Expr*> targets;
  const pp::Expr* value = nullptr;
};
std::optional<AssignmentParts> assignment_parts(const ShapeNode& node);

// Appends, in order, the ids of the stored names in a target, looking into
// tuples, lists and starred targets.
void stored_target_names(const pp::Expr& target, std::vector<std::string>& names);

}  // namespace vorlen::facts
