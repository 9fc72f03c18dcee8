// Conditional constructs and comprehension shapes shared by the control-flow and test-function families.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "facts/facts/harness_models.hpp"
#include "facts/facts/helpers/traversal.hpp"

namespace vorlen::facts {

// A ListComp, SetComp, DictComp or GeneratorExp expression, or a generator argument.
bool is_comprehension_node(const ShapeNode& node);

// Two or more `for` clauses, or another comprehension anywhere below the node.
bool is_complex_comprehension(const ShapeNode& node);

// The row of one conditional construct; ranges of an `elif` reach to the end of the whole chain.
FunctionConditionalRow conditional_row(std::string_view function_name, const std::vector<std::string>& decorators,
                                       const ShapeNode& node, const positions::LineIndex& index,
                                       std::string_view source);

// Locations of the branching constructs in the bodies of the given definitions
// (other statements are ignored), ascending and each once.
std::vector<SourcePoint> test_conditional_rows(std::span<const pp::Stmt* const> statements,
                                               const positions::LineIndex& index, std::string_view source);

}  // namespace vorlen::facts
