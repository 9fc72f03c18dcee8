// The rows of the `functions` family.
#pragma once

#include <string_view>

#include "facts/facts/models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

FunctionMetricRows function_metric_rows(const python_parser::Module& module, const positions::LineIndex& index,
                                        std::string_view source);

}  // namespace vorlen::facts
