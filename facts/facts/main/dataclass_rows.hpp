// The dataclasses of a module body, computed on every request.
#pragma once

#include <string_view>
#include <vector>

#include "facts/facts/declaration_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

std::vector<DataclassRow> dataclass_rows(const python_parser::Module& module, const positions::LineIndex& index,
                                         std::string_view source);

}  // namespace vorlen::facts
