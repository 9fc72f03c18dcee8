// The rows of the `hygiene` family: six lists of locations that the hygiene rules judge.
#pragma once

#include <string_view>

#include "facts/facts/module_shape_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

HygieneRows hygiene_rows(const python_parser::Module& module, const positions::LineIndex& index,
                         std::string_view source);

}  // namespace vorlen::facts
