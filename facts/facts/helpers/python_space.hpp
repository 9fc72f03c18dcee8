// Python's own whitespace: the characters for which `str.isspace()` is true.
#pragma once

#include <string_view>

namespace vorlen::facts {

// White_Space, plus the information separators U+001C to U+001F.
bool is_python_space(char32_t code_point);

// The text without Python whitespace at either end; ill-formed bytes are not whitespace.
std::string_view trim_python_space(std::string_view text);

}  // namespace vorlen::facts
