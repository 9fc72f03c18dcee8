// Return annotation categories and the return shape of a function body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "facts/facts/helpers/shape.hpp"

namespace vorlen::facts {

// The ReturnAnnotationCategory value of the name an annotation leads with
// (`typing.Iterator[int]` is looked up as "Iterator"); "other" for any other.
const char* expression_category(const pp::Expr& annotation);

// The category and display text of a definition's return annotation (null when
// it has none). A string annotation shows its value unchanged and is
// categorised by what it parses to for the target version.
std::pair<const char*, std::optional<std::string>> annotation_category(const pp::Expr* annotation,
                                                                       std::uint8_t major, std::uint8_t minor);

struct ReturnShape {
  // The first `return` that gives something other than the literal None.
  std::optional<pp::Range> range;
  bool yields = false;
};

// Searches the node depth-first in child order, without entering nested
// definitions, classes, lambdas, returned values or yielded values.
ReturnShape return_shape(const ShapeNode& node);

}  // namespace vorlen::facts
