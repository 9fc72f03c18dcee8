// The project functions of a module: every top-level function and whether its return
// annotation promises a meaningful result.
#pragma once

#include <vector>

#include "facts/facts/module_shape_models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

std::vector<ProjectFunctionRow> extract_project_facts(const python_parser::Module& module);

// False without annotation and for None, NoReturn and Never, written as names, attributes
// or (by their last dotted part) strings; true for anything else.
bool project_function_meaningful_result(const python_parser::FunctionDef& definition);

}  // namespace vorlen::facts
