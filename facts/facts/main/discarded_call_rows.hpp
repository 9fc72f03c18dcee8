// Calls made as statements of their own inside top-level functions whose callee is a
// function of this module or one imported at its top level: results thrown away.
#pragma once

#include <string_view>
#include <vector>

#include "facts/facts/module_shape_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

std::vector<DiscardedCallRow> discarded_call_rows(const python_parser::Module& module,
                                                  const positions::LineIndex& index, std::string_view source);

}  // namespace vorlen::facts
