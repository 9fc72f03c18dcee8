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

// ---- Outer-state mutations and missing annotations

// Start and end of one source range: line (1-based), byte column and byte offset each.
struct SourceRangeRow {
  std::uint32_t start_line = 0;
  std::uint32_t start_column = 0;
  std::uint32_t start_offset = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_column = 0;
  std::uint32_t end_offset = 0;
};

// A name and the start of the node it was found at.
struct NamedLocationRow {
  std::string name;
  std::uint32_t line = 1;
  std::uint32_t column = 0;
};

struct LocalAnnotationRow {
  std::string name;
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  bool assigned_literal = false;
};

struct AnnotationRows {
  std::vector<NamedLocationRow> parameters;
  std::vector<NamedLocationRow> returns;
  std::vector<LocalAnnotationRow> locals;
  std::vector<NamedLocationRow> module_variables;
  std::vector<NamedLocationRow> class_variables;
};

}  // namespace vorlen::facts
