// Conversions of the test-harness families.
#include "facts/extension/helpers/conversion/harness.hpp"

#include <string>
#include <vector>

#include "facts/extension/helpers/conversion/declarations.hpp"
#include "facts/extension/helpers/conversion/state.hpp"
#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"

namespace vorlen::facts::extension::conversion {

using bindings::Ref;

namespace {

Ref text_tuple(const std::vector<std::string>& texts) {
  return bindings::tuple_map(texts, [](const std::string& text) { return to_text(text); });
}

}  // namespace

Ref control_flow_facts_objects(gateway::ProgramHandle& handle, PyObject* path) {
  const ControlFlowRows& rows = handle.control_flow();
  Ref fact_type = gateway::model_type("FunctionConditionalFact");
  if (!fact_type) return {};
  Ref conditionals = bindings::tuple_map(rows.function_conditionals, [&](const FunctionConditionalRow& row) -> Ref {
    Ref decorators = text_tuple(row.decorators);
    if (!decorators) return {};
    Ref range = source_range_object(path, row.range);
    if (!range) return {};
    Ref name = to_text(row.function_name);
    if (!name) return {};
    return gateway::call_positional(fact_type.get(), {name.get(), decorators.get(), range.get()});
  });
  if (!conditionals) return {};
  Ref comprehensions = location_tuple(path, rows.complex_comprehensions);
  if (!comprehensions) return {};
  Ref tests = location_tuple(path, rows.test_conditionals);
  if (!tests) return {};
  return tuple_of({std::move(conditionals), std::move(comprehensions), std::move(tests)});
}

}  // namespace vorlen::facts::extension::conversion
