// Fact rows of the function-level families.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlen::facts {

// The name and span start of one class or function definition (line 1,
// column 0 when the node has no span).
struct DefinitionIdentityRow {
  std::string name;
  std::uint32_t line = 1;
  std::uint32_t column = 0;
};

struct FunctionMetricRow {
  std::string name;
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  std::uint32_t statement_count = 0;
  std::uint32_t callee_count = 0;
  std::uint32_t assigned_name_count = 0;
  std::uint32_t parameter_count = 0;
  std::uint32_t positional_parameter_count = 0;
  bool is_dunder = false;
};

// The rows in function ordinal order, and the ordinals of the module's own
// top-level definitions in source order.
struct FunctionMetricRows {
  std::vector<FunctionMetricRow> rows;
  std::vector<std::size_t> top_level;
};

struct ParameterMutationRow {
  std::string function_name;
  std::string parameter_name;
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  bool is_returned = false;
  bool is_dunder = false;
  bool is_setter = false;
};

struct ParameterMutationOccurrenceRow {
  std::string function_name;
  std::string parameter_name;
  std::string parameter_kind;
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  bool is_returned = false;
  bool is_dunder = false;
  bool is_setter = false;
};

}  // namespace vorlen::facts
