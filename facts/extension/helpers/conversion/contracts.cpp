// Function contract conversions.
#include "facts/extension/helpers/conversion/contracts.hpp"

#include <algorithm>

#include "facts/extension/helpers/conversion/declarations.hpp"
#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"

namespace vorlen::facts::extension::conversion {
namespace {

using bindings::Ref;

// A string annotation's value may hold a lone surrogate written as an escape,
// which the parser keeps in its generalised UTF-8 form.
Ref display_text(std::string_view display) {
  // The surrogatepass handler lets an encoded lone surrogate decode into a str; the default strict
  // handler would raise instead.
  return Ref::steal(PyUnicode_DecodeUTF8(display.data(), static_cast<Py_ssize_t>(display.size()), "surrogatepass"));
}

}  // namespace

Ref function_contract_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const auto& rows = handle.contracts();
  // One row without a display makes the whole result None, even if every other row is complete; no
  // model type is looked up in that case.
  if (std::any_of(rows.begin(), rows.end(), [](const FunctionContractRow& row) { return !row.display; })) {
    return bindings::none();
  }
  Ref fact_type = gateway::model_type("FunctionContractFact");
  if (!fact_type) return {};
  return bindings::tuple_map(rows, [&](const FunctionContractRow& row) -> Ref {
    Ref location = location_object(path, row.line, row.column);
    if (!location) return {};
    // None is a real object, so the check below only fails when building the return location
    // failed.
    Ref return_location = row.return_location
                              ? location_object(path, row.return_location->first, row.return_location->second)
                              : bindings::none();
    if (!return_location) return {};
    Ref name = to_text(row.name);
    if (!name) return {};
    // The row's category is resolved through gateway::type_member to a member of the
    // ReturnAnnotationCategory model type.
    Ref category = gateway::type_member("ReturnAnnotationCategory", row.category);
    if (!category) return {};
    // Dereferencing is sound here because the early return above already handled any row without a
    // display.
    Ref display = display_text(*row.display);
    if (!display) return {};
    return gateway::call_positional(fact_type.get(), {name.get(), location.get(), category.get(), display.get(),
                                                      to_flag(row.yields).get(), return_location.get()});
  });
}

}  // namespace vorlen::facts::extension::conversion
