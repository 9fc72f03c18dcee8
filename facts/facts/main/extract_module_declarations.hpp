// The rows of the `declarations` family: the layout of one module.
#pragma once

#include <string_view>

#include "facts/facts/declaration_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

ModuleDeclarationRows extract_module_declarations(const python_parser::Module& module,
                                                  const positions::LineIndex& index, std::string_view source);

}  // namespace vorlen::facts
