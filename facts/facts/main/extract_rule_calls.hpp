// The rows of the `named_calls` and `local_call_edges` families, from one extraction.
#pragma once

#include <string_view>

#include "facts/facts/rule_authoring_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

// One named-call row per call of the module and one edge per pair of a call
// and an enclosing function definition, both in breadth-first order of the
// calls (edges of one call innermost definition first).
RuleCallRows extract_rule_calls(const python_parser::Module& module, const positions::LineIndex& index,
                                std::string_view source);

}  // namespace vorlen::facts
