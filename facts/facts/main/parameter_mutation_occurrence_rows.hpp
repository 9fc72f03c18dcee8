// The rows of the `parameter_mutation_occurrences` family.
#pragma once

#include <string_view>
#include <vector>

#include "facts/facts/models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

// Gives one row per node where a function mutates an object rooted in one of its non-receiver
// parameters. The row adds the parameter's kind, whether the parameter is returned, and the dunder
// and setter flags.
std::vector<ParameterMutationOccurrenceRow> parameter_mutation_occurrence_rows(const python_parser::Module& module,
                                                                               const positions::LineIndex& index,
                                                                               std::string_view source);

}  // namespace vorlen::facts
