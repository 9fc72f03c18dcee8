// The rows of the `outer_state_mutations` family.
#pragma once

#include <string_view>
#include <vector>

#include "facts/facts/models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

// One row per place where a function or lambda changes state of an enclosing scope.
std::vector<SourceRangeRow> extract_outer_state_mutations(const python_parser::Module& module,
                                                          const positions::LineIndex& index, std::string_view source);

}  // namespace vorlen::facts
