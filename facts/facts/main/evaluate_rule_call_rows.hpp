// The calls of the tool's `evaluate_rule` in one module.
#pragma once

#include <string_view>
#include <vector>

#include "facts/facts/harness_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

std::vector<EvaluateRuleCallRow> evaluate_rule_call_rows(const python_parser::Module& module,
                                                         const positions::LineIndex& index, std::string_view source);

}  // namespace vorlen::facts
