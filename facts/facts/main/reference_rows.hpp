// The rows of the `references` family: every import, and the stream of imports and
// private capitalised attribute accesses in breadth-first order.
#pragma once

#include <optional>
#include <string_view>

#include "facts/facts/module_shape_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::facts {

ReferenceRows reference_rows(const python_parser::Module& module, const positions::LineIndex& index,
                             std::string_view source);

// The id of the Name at the bottom of a chain of attribute values (`a.b._C` gives `a`);
// nothing when the chain ends in anything else.
std::optional<std::string_view> attribute_base_name(const python_parser::Expr& expression);

// At least two characters, "_" first and an upper-case letter second.
bool is_private_capitalised(std::string_view attribute);

}  // namespace vorlen::facts
