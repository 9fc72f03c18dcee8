// The rows of the `annotations` family.
#pragma once

#include <string_view>

#include "facts/facts/models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

// Unannotated parameters, functions without a return annotation, the first
// unannotated assignment of each local name, and unannotated module and class variables.
AnnotationRows extract_annotations(const python_parser::Module& module, const positions::LineIndex& index,
                                   std::string_view source);

}  // namespace vorlen::facts
