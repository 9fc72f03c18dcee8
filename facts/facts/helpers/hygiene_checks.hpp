// The checks behind the hygiene findings: exception base names and literals used in comparisons.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "facts/facts/helpers/traversal.hpp"
#include "facts/facts/module_shape_models.hpp"

namespace vorlen::facts {

// `ValueError(m).with_traceback(tb)` gives `ValueError`, `errors.KeyError()` gives `errors`;
// nothing when the chain of attribute values and callees ends in anything but a Name.
std::optional<std::string_view> leftmost_base_name(const pp::Expr& expression);

// The literals and unary operations of a comparison operand, opening set, list and tuple
// displays and one-argument `frozenset(...)` calls, depth first in element order.
std::vector<const pp::Expr*> decision_literal_nodes(const pp::Expr& expression);

// Appends, for every comparison of `nodes` in order, the locations of its string literals
// (`strings` set) or of its non-exempt number literals (`strings` cleared).
void collect_decisions(const NodeList& nodes, const positions::LineIndex& index, std::string_view source,
                       bool strings, HygieneRows& rows);

}  // namespace vorlen::facts
