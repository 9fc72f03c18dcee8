// The rows of the `test_module` family: the top-level layout of a pytest module.
#pragma once

#include <string_view>

#include "facts/facts/module_shape_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

TestModuleRows test_module_rows(const python_parser::Module& module, const positions::LineIndex& index,
                                std::string_view source);

}  // namespace vorlen::facts
