// Fact rows of the module-level families: imports and private references, test-module
// layout, hygiene findings, comments, project functions and discarded calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vorlen::facts {

// (line, column): 1-based line, 0-based byte column of a node's start; (1, 0) without span.
using LocationRow = std::pair<std::uint32_t, std::uint32_t>;

struct ImportAliasRow {
  std::string name;
  std::string bound_name;
};

struct ImportRow {
  LocationRow location{1, 0};
  std::vector<std::string> module_parts;
  std::vector<ImportAliasRow> aliases;
  std::uint32_t level = 0;
  bool is_from = false;
  bool is_module_level = false;
};

// An import statement's place in the stream: the position of its row in `imports`.
struct ImportEventRow {
  std::size_t import_position = 0;
};

struct AttributeEventRow {
  std::string attribute;
  std::optional<std::string> base_name;
  LocationRow location{1, 0};
};

using ReferenceEventRow = std::variant<ImportEventRow, AttributeEventRow>;

struct ReferenceRows {
  std::vector<ImportRow> imports;
  std::vector<ReferenceEventRow> events;
};

struct TestModuleRows {
  bool is_empty_or_docstring_only = false;
  std::vector<LocationRow> code_statement_locations;
  std::vector<LocationRow> non_test_function_locations;
  std::vector<LocationRow> test_cases_assignment_locations;
  std::vector<LocationRow> late_private_assignment_locations;
};

struct HygieneRows {
  std::vector<LocationRow> multi_line_docstrings;
  std::vector<LocationRow> generic_exception_raises;
  std::vector<LocationRow> assert_statements;
  std::vector<LocationRow> swallowed_broad_excepts;
  std::vector<LocationRow> decision_string_literals;
  std::vector<LocationRow> decision_numbers;
};

// The column counts characters, not bytes.
struct CommentRow {
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  std::string text;
};

struct ProjectFunctionRow {
  std::string name;
  bool meaningful_result = false;
};

struct DiscardedCallRow {
  std::string name;
  std::optional<std::string> module;  // absent for a function of this module
  std::uint32_t line = 1;
  std::uint32_t column = 0;
};

}  // namespace vorlen::facts
