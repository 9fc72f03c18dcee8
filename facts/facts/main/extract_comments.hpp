// Every comment of a parsed module with its line, its column in characters and its trimmed text.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "facts/facts/module_shape_models.hpp"
#include "facts/positions/models.hpp"
#include "python_parser/tokens.hpp"

namespace vorlen::facts {

std::vector<CommentRow> extract_comments(std::span<const python_parser::Token> tokens, std::string_view source,
                                         const positions::LineIndex& index);

}  // namespace vorlen::facts
