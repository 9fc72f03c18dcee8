// Hygiene conversion.
#include "facts/extension/helpers/conversion/hygiene_findings.hpp"

#include "facts/extension/helpers/conversion/declarations.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"

namespace vorlen::facts::extension::conversion {

bindings::Ref hygiene_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  const HygieneRows& rows = handle.hygiene();
  bindings::Ref type = gateway::model_type("HygieneFacts");
  if (!type) return {};
  // The six tuples are kept in slots whose order is the order of sources, which is also the
  // positional order HygieneFacts receives; adding a list means changing both arrays, the loop
  // bound and the call.
  bindings::Ref lists[6];
  const std::vector<LocationRow>* sources[6] = {&rows.multi_line_docstrings,    &rows.generic_exception_raises,
                                                &rows.assert_statements,        &rows.swallowed_broad_excepts,
                                                &rows.decision_string_literals, &rows.decision_numbers};
  for (int i = 0; i < 6; ++i) {
    lists[i] = location_tuple(path, *sources[i]);
    // The first failing list returns at once; tuples built so far go away with their Refs.
    if (!lists[i]) return {};
  }
  return gateway::call_positional(type.get(), {lists[0].get(), lists[1].get(), lists[2].get(), lists[3].get(),
                                               lists[4].get(), lists[5].get()});
}

}  // namespace vorlen::facts::extension::conversion
