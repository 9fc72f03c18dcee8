// Rule-authoring conversions.
#include "facts/extension/helpers/conversion/rule_authoring.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "facts/extension/helpers/conversion/declarations.hpp"
#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"
#include "facts/facts/helpers/rule_authoring/literals.hpp"

namespace vorlen::facts::extension::conversion {

using bindings::Ref;

// Builds one ParameterMutationOccurrenceFact per row. The arguments are function name, parameter
// name, parameter kind, location, is_returned, is_dunder and is_setter. A failed text or location
// conversion makes the lambda return an empty Ref for that row.
Ref parameter_mutation_occurrence_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const auto& rows = handle.parameter_mutation_occurrences();
  Ref fact_type = gateway::model_type("ParameterMutationOccurrenceFact");
  if (!fact_type) return {};
  return bindings::tuple_map(rows, [&](const ParameterMutationOccurrenceRow& row) -> Ref {
    Ref function = to_text(row.function_name), parameter = to_text(row.parameter_name),
        kind = to_text(row.parameter_kind);
    if (!function || !parameter || !kind) return {};
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    return gateway::call_positional(fact_type.get(),
                                    {function.get(), parameter.get(), kind.get(), location.get(),
                                     to_flag(row.is_returned).get(), to_flag(row.is_dunder).get(),
                                     to_flag(row.is_setter).get()});
  });
}

namespace {

// An absent text becomes None and a present one becomes str.
Ref optional_text(const std::optional<std::string>& text) {
  if (!text) return bindings::none();
  return to_text(*text);
}

// Passes a pointer to the contained row, or nullptr when the row is absent, to
// optional_definition_identity.
Ref optional_identity(PyObject* path, const std::optional<DefinitionIdentityRow>& row) {
  return optional_definition_identity(path, row ? &*row : nullptr);
}

// An absent reference becomes None. A present one becomes a QualifiedReferenceFact.
Ref optional_reference(const std::optional<QualifiedReferenceRow>& row) {
  if (!row) return bindings::none();
  return qualified_reference_object(*row);
}

// Builds a tuple of str, one for each text, in order.
Ref text_tuple(const std::vector<std::string>& texts) {
  return bindings::tuple_map(texts, [](const std::string& text) { return to_text(text); });
}

// The decoded value keeps a lone surrogate in its three-byte form.
Ref string_value(const StringSource& value) {
  // The decode runs with the surrogatepass error handler, which accepts an encoded surrogate that
  // strict UTF-8 decoding rejects. A decode failure yields an empty Ref.
  return Ref::steal(
      PyUnicode_DecodeUTF8(value.decoded.data(), static_cast<Py_ssize_t>(value.decoded.size()), "surrogatepass"));
}

// Short texts (every value that fits in 64 bits) go through int(text, 0);
// longer ones are built from their bytes, which no digit limit restricts.
Ref integer_value(const IntegerText& value) {
  // "18446744073709551615", the largest unsigned 64-bit value, is 20 characters long, so every
  // decimal text up to that size takes the int(text, 0) path.
  constexpr std::size_t kShortText = 20;
  // builtins is imported on every call so int can be fetched from it. A failed import or attribute
  // lookup returns an empty Ref.
  Ref builtins = Ref::steal(PyImport_ImportModule("builtins"));
  if (!builtins) return {};
  Ref int_type = Ref::steal(PyObject_GetAttrString(builtins.get(), "int"));
  if (!int_type) return {};
  if (value.text.size() <= kShortText) {
    Ref text = to_text(value.text);
    Ref base = to_int(0);
    if (!text || !base) return {};
    // Base 0 makes int read the base from the prefix: "0x1F" gives 31 and "1_000" gives 1000.
    return gateway::call_positional(int_type.get(), {text.get(), base.get()});
  }
  // The magnitude bytes are passed to int.from_bytes with "little", so the first byte is the least
  // significant and the result is unsigned: {0x01, 0x01} gives 257.
  const std::vector<std::uint8_t> magnitude = integer_magnitude(value.text);
  Ref bytes = Ref::steal(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(magnitude.data()),
                                                   static_cast<Py_ssize_t>(magnitude.size())));
  if (!bytes) return {};
  Ref from_bytes = Ref::steal(PyObject_GetAttrString(int_type.get(), "from_bytes"));
  Ref order = to_text("little");
  if (!from_bytes || !order) return {};
  return gateway::call_positional(from_bytes.get(), {bytes.get(), order.get()});
}

// Visitor that maps each LiteralValue alternative to its Python value. NoValue becomes None and
// BooleanValue goes through to_flag.
struct LiteralValueObject {
  Ref operator()(const StringSource& value) const { return string_value(value); }
  Ref operator()(const BytesValue& value) const {
    return Ref::steal(PyBytes_FromStringAndSize(value.bytes.data(), static_cast<Py_ssize_t>(value.bytes.size())));
  }
  Ref operator()(const IntegerText& value) const { return integer_value(value); }
  Ref operator()(const FloatValue& value) const { return Ref::steal(PyFloat_FromDouble(value.value)); }
  Ref operator()(const ComplexValue& value) const {
    return Ref::steal(PyComplex_FromDoubles(value.real, value.imaginary));
  }
  Ref operator()(const BooleanValue& value) const { return to_flag(value.value); }
  Ref operator()(const NoValue&) const { return bindings::none(); }
};

// Builds LiteralArgumentFact(index, kind, value) for each row, in row order, using
// literal_value_object for the value.
Ref literal_argument_tuple(const std::vector<LiteralArgumentRow>& rows) {
  Ref fact_type = gateway::model_type("LiteralArgumentFact");
  if (!fact_type) return {};
  return bindings::tuple_map(rows, [&](const LiteralArgumentRow& row) -> Ref {
    Ref index = to_int(row.index), kind = to_text(row.kind);
    if (!index || !kind) return {};
    Ref value = literal_value_object(row.value);
    if (!value) return {};
    return gateway::call_positional(fact_type.get(), {index.get(), kind.get(), value.get()});
  });
}

}  // namespace

// Converts kind and the three optional names together and checks all four at once. Only then does
// it build the strict parts, so a failure among them returns before the tuple is made.
Ref qualified_reference_object(const QualifiedReferenceRow& row) {
  Ref fact_type = gateway::model_type("QualifiedReferenceFact");
  if (!fact_type) return {};
  Ref kind = to_text(row.kind), lenient = optional_text(row.lenient_name), base = optional_text(row.base_name),
      receiver = optional_text(row.receiver_base_name);
  if (!kind || !lenient || !base || !receiver) return {};
  Ref parts = text_tuple(row.strict_parts);
  if (!parts) return {};
  return gateway::call_positional(fact_type.get(), {kind.get(), lenient.get(), base.get(), receiver.get(), parts.get()});
}

// std::visit calls the LiteralValueObject overload that matches the held alternative.
Ref literal_value_object(const LiteralValue& value) { return std::visit(LiteralValueObject{}, value); }

// Each row becomes a NamedCallFact from eleven positional arguments. They are location, callee
// name or None, callee reference, innermost class and innermost function (each None when absent),
// enclosing classes, enclosing functions, in_loop, literal arguments, is_expression_statement and
// is_super_call. Conversion stops at the first failure in a row.
Ref named_call_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  Ref fact_type = gateway::model_type("NamedCallFact");
  if (!fact_type) return {};
  const auto& rows = handle.rule_calls().named_calls;
  return bindings::tuple_map(rows, [&](const RuleNamedCallRow& row) -> Ref {
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    Ref callee_name = optional_text(row.callee_name);
    if (!callee_name) return {};
    Ref callee = qualified_reference_object(row.callee);
    if (!callee) return {};
    Ref innermost_class = optional_identity(path, row.innermost_class);
    if (!innermost_class) return {};
    Ref innermost_function = optional_identity(path, row.innermost_function);
    if (!innermost_function) return {};
    Ref classes = definition_identity_tuple(path, row.enclosing_classes);
    if (!classes) return {};
    Ref functions = definition_identity_tuple(path, row.enclosing_functions);
    if (!functions) return {};
    Ref literals = literal_argument_tuple(row.literal_arguments);
    if (!literals) return {};
    return gateway::call_positional(
        fact_type.get(), {location.get(), callee_name.get(), callee.get(), innermost_class.get(),
                          innermost_function.get(), classes.get(), functions.get(), to_flag(row.in_loop).get(),
                          literals.get(), to_flag(row.is_expression_statement).get(), to_flag(row.is_super_call).get()});
  });
}

// The caller identity is always present, while caller_class becomes None when absent. The callee
// is converted through qualified_reference_object.
Ref local_call_edge_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  Ref fact_type = gateway::model_type("LocalCallEdgeFact");
  if (!fact_type) return {};
  const auto& rows = handle.rule_calls().local_call_edges;
  return bindings::tuple_map(rows, [&](const LocalCallEdgeRow& row) -> Ref {
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    Ref caller = definition_identity_object(path, row.caller);
    if (!caller) return {};
    Ref caller_class = optional_identity(path, row.caller_class);
    if (!caller_class) return {};
    Ref callee = qualified_reference_object(row.callee);
    if (!callee) return {};
    return gateway::call_positional(fact_type.get(), {location.get(), caller.get(), caller_class.get(), callee.get(),
                                                      to_flag(row.in_loop).get()});
  });
}

// Target names become a tuple of str. The assigned value becomes None when the row has no
// reference for it.
Ref assignment_reference_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  Ref fact_type = gateway::model_type("AssignmentReferenceFact");
  if (!fact_type) return {};
  const auto& rows = handle.rule_references().assignment_references;
  return bindings::tuple_map(rows, [&](const AssignmentReferenceRow& row) -> Ref {
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    Ref innermost_class = optional_identity(path, row.innermost_class);
    if (!innermost_class) return {};
    Ref innermost_function = optional_identity(path, row.innermost_function);
    if (!innermost_function) return {};
    Ref names = text_tuple(row.target_names);
    if (!names) return {};
    Ref value = optional_reference(row.value);
    if (!value) return {};
    return gateway::call_positional(fact_type.get(), {location.get(), innermost_class.get(), innermost_function.get(),
                                                      names.get(), value.get()});
  });
}

// Each operand is optional, so absent ones become None and keep their positions: operands
// [reference, absent] give (QualifiedReferenceFact, None).
Ref comparison_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  Ref fact_type = gateway::model_type("ComparisonFact");
  if (!fact_type) return {};
  const auto& rows = handle.rule_references().comparisons;
  return bindings::tuple_map(rows, [&](const ComparisonRow& row) -> Ref {
    // Operands are built before the location, and any failure abandons the whole row.
    std::vector<Ref> operands;
    operands.reserve(row.operands.size());
    for (const auto& operand : row.operands) {
      Ref entry = optional_reference(operand);
      if (!entry) return {};
      operands.push_back(std::move(entry));
    }
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    Ref operand_tuple = bindings::tuple_from(std::move(operands));
    if (!operand_tuple) return {};
    return gateway::call_positional(fact_type.get(), {location.get(), operand_tuple.get()});
  });
}

}  // namespace vorlen::facts::extension::conversion
