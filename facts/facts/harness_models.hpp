// Fact rows of the test-harness families: control flow, pytest test functions and evaluate-rule calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "facts/facts/models.hpp"

namespace vorlen::facts {

// (line, column) of a node's span start; (1, 0) for a node without span.
using SourcePoint = std::pair<std::uint32_t, std::uint32_t>;

// One conditional construct inside one function definition.
struct FunctionConditionalRow {
  std::string function_name;
  std::vector<std::string> decorators;
  SourceRangeRow range;
};

struct ControlFlowRows {
  std::vector<FunctionConditionalRow> function_conditionals;  // grouped by function, in function order
  std::vector<SourcePoint> complex_comprehensions;            // list, set, dict, then generator comprehensions
  std::vector<SourcePoint> test_conditionals;                 // ascending, each once
};

// What a name or dotted name statically refers to: a name inside a module.
struct StaticReferenceRow {
  std::string module;
  std::string name;
  bool operator==(const StaticReferenceRow&) const = default;
};

// One `pytest.mark.parametrize(...)` decorator of one function.
struct DimensionRow {
  SourcePoint decorator_location;
  std::vector<std::string> names;
  std::optional<SourcePoint> values_location;
  std::vector<SourcePoint> case_locations;
  bool dynamic = false;
};

struct ParametrizeCaseRow {
  SourcePoint location;
  std::optional<std::string> constructor;
  bool is_dict = false;
};

// The first parametrize decorator of a test function.
struct ParametrizeRow {
  std::uint32_t argument_count = 0;
  std::optional<std::string> argnames;
  bool has_ids = false;
  bool ids_description_lambda = false;
  bool cases_from_comprehension = false;
  bool cases_literal = false;
  bool cases_empty = false;
  std::vector<ParametrizeCaseRow> cases;
};

struct TestFunctionRow {
  std::string name;
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  std::vector<std::string> argument_names;
  std::optional<std::string> test_case_annotation;
  std::optional<ParametrizeRow> parametrize;
  bool reads_expected = false;
  std::vector<SourcePoint> conditionals;
  std::vector<DimensionRow> dimensions;
};

// One call that resolves to the tool's `evaluate_rule`.
struct EvaluateRuleCallRow {
  SourcePoint call_location;
  std::optional<std::string> test_function_name;
  std::optional<SourcePoint> test_function_location;
  std::optional<std::vector<std::string>> rule_parts;
  std::optional<SourcePoint> rule_location;
  std::optional<StaticReferenceRow> rule_reference;
  std::optional<std::vector<std::string>> test_case_parts;
  std::optional<SourcePoint> test_case_location;
  std::string case_form;  // "missing", "literal", "parameter", "local" or "dynamic"
  std::vector<SourcePoint> case_locations;
  bool unknown_cases = true;
};

}  // namespace vorlen::facts
