// The rows of the `test_functions` family.
#pragma once

#include <string_view>
#include <vector>

#include "facts/facts/harness_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

// Declares the builder of `test_functions` rows: one TestFunctionRow per `test_` function,
// computed from the parsed module, its line index and its source.
std::vector<TestFunctionRow> test_function_rows(const python_parser::Module& module, const positions::LineIndex& index,
                                                std::string_view source);

}  // namespace vorlen::facts
