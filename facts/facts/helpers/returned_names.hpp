// Names that occur in the returned values of functions.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "facts/facts/helpers/traversal.hpp"

namespace vorlen::facts {

using ReturnedNames = std::unordered_map<std::uint32_t, std::unordered_set<std::string>>;

// Adds the Name identifiers of every `return` value to the sets of all
// enclosing functions that have one in `sets` (keyed by node index).
void collect_returned_names(const NodesWithParents& walk, const std::vector<std::uint32_t>& enclosing_functions,
                            ReturnedNames& sets);

}  // namespace vorlen::facts
