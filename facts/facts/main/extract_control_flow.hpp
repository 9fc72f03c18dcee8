// The rows of the `control_flow` family.
#pragma once

#include <string_view>

#include "facts/facts/harness_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

ControlFlowRows extract_control_flow(const python_parser::Module& module, const positions::LineIndex& index,
                                     std::string_view source);

}  // namespace vorlen::facts
