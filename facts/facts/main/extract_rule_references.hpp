// The rows of the `assignment_references` and `comparisons` families, from one extraction.
#pragma once

#include <string_view>

#include "facts/facts/rule_authoring_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

// One row per Assign or AnnAssign statement and one per Compare expression,
// each list in breadth-first order.
RuleReferenceRows extract_rule_references(const python_parser::Module& module, const positions::LineIndex& index,
                                          std::string_view source);

}  // namespace vorlen::facts
