// The rows of the `contracts` family.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "facts/facts/contract_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

// One row per function definition at any depth, in source order of the `def`
// keywords. String annotations are parsed for the target (major, minor).
std::vector<FunctionContractRow> extract_function_contracts(const python_parser::Module& module,
                                                            const positions::LineIndex& index, std::string_view source,
                                                            std::uint8_t major, std::uint8_t minor);

}  // namespace vorlen::facts
