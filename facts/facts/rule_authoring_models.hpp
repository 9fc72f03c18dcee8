// Fact rows of the rule-authoring families: references, literal arguments, calls, assignments and comparisons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "facts/facts/models.hpp"

namespace vorlen::facts {

// How one reference expression is spelled. `kind` is "name", "attribute",
// "subscript" or "other".
struct QualifiedReferenceRow {
  std::string kind;
  std::optional<std::string> lenient_name;
  std::optional<std::string> base_name;
  std::optional<std::string> receiver_base_name;
  std::vector<std::string> strict_parts;
  bool operator==(const QualifiedReferenceRow&) const = default;
};

// The literal values; the position of each alternative in `LiteralValue` is
// its fixed tag.
struct StringSource {
  std::string text;     // the literal's source text as written, every part and what lies between
  std::string decoded;  // the parser's decoded value (lone surrogates in generalised UTF-8)
  bool operator==(const StringSource&) const = default;
};
struct BytesValue {
  std::string bytes;
  bool operator==(const BytesValue&) const = default;
};
// Decimal digits for a value that fits in 64 bits, else the literal as written
// (base prefix and underscores kept): a form int(text, 0) reads.
struct IntegerText {
  std::string text;
  bool operator==(const IntegerText&) const = default;
};
struct FloatValue {
  double value = 0.0;
  bool operator==(const FloatValue&) const = default;
};
struct ComplexValue {
  double real = 0.0;
  double imaginary = 0.0;
  bool operator==(const ComplexValue&) const = default;
};
struct BooleanValue {
  bool value = false;
  bool operator==(const BooleanValue&) const = default;
};
struct NoValue {
  bool operator==(const NoValue&) const = default;
};

using LiteralValue =
    std::variant<StringSource, BytesValue, IntegerText, FloatValue, ComplexValue, BooleanValue, NoValue>;

// One literal positional argument of a call. `kind` is "string", "bytes",
// "integer", "float", "complex", "boolean", "none" or "ellipsis"; `index`
// counts every positional argument, starred ones included.
struct LiteralArgumentRow {
  std::string kind;
  LiteralValue value;
  std::uint64_t index = 0;
};

struct RuleNamedCallRow {
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  std::optional<std::string> callee_name;
  QualifiedReferenceRow callee;
  std::optional<DefinitionIdentityRow> innermost_class;
  std::optional<DefinitionIdentityRow> innermost_function;
  std::vector<DefinitionIdentityRow> enclosing_classes;    // innermost first
  std::vector<DefinitionIdentityRow> enclosing_functions;  // innermost first
  bool in_loop = false;
  std::vector<LiteralArgumentRow> literal_arguments;
  bool is_expression_statement = false;
  bool is_super_call = false;
};

// One pair of a call and a function definition around it.
struct LocalCallEdgeRow {
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  DefinitionIdentityRow caller;
  std::optional<DefinitionIdentityRow> caller_class;
  QualifiedReferenceRow callee;
  bool in_loop = false;
};

struct RuleCallRows {
  std::vector<RuleNamedCallRow> named_calls;
  std::vector<LocalCallEdgeRow> local_call_edges;
};

struct AssignmentReferenceRow {
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  std::optional<DefinitionIdentityRow> innermost_class;
  std::optional<DefinitionIdentityRow> innermost_function;
  std::vector<std::string> target_names;
  std::optional<QualifiedReferenceRow> value;
};

// One operand entry per operand, left first; present for a Name, Attribute or Subscript.
struct ComparisonRow {
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  std::vector<std::optional<QualifiedReferenceRow>> operands;
};

struct RuleReferenceRows {
  std::vector<AssignmentReferenceRow> assignment_references;
  std::vector<ComparisonRow> comparisons;
};

}  // namespace vorlen::facts
