// The rows of the `class_declarations` family: every class with its bases, decorators and methods.
#pragma once

#include <string_view>
#include <vector>

#include "facts/facts/declaration_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

// In breadth-first order of the classes.
std::vector<ClassDeclarationRow> extract_class_declarations(const python_parser::Module& module,
                                                            const positions::LineIndex& index,
                                                            std::string_view source);

}  // namespace vorlen::facts
