// Fact rows of the function contracts family.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vorlen::facts {

// What one function definition promises about its result.
struct FunctionContractRow {
  std::string name;
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  std::string category;                // a ReturnAnnotationCategory value
  std::optional<std::string> display;  // absent when the annotation cannot be written back
  bool yields = false;
  // (line, column) of the first `return` of something other than the literal None.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> return_location;
};

}  // namespace vorlen::facts
