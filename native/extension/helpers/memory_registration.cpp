// The memory side's function table, in registration order.
#include "native/extension/helpers/memory_registration.hpp"

#include "bindings/registration.hpp"
#include "native/extension/helpers/memory_bindings.hpp"
#include "native/extension/helpers/signatures.hpp"

namespace vorlen::native::extension {
namespace {

using bindings::FunctionSpec;

// The two schema entries pass nullptr second and their function third, which matches their
// two-argument declarations. Every other entry passes its function second, matching the
// vectorcall-with-keywords form.
const FunctionSpec kMemoryFunctions[] = {
    FunctionSpec{memory_dependency_probe_signature, memory_dependency_probe},
    FunctionSpec{memory_summary_signature, memory_summary},
    FunctionSpec{memory_rebuild_signature, memory_rebuild},
    FunctionSpec{memory_check_signature, memory_check},
    FunctionSpec{memory_archive_signature, memory_archive},
    FunctionSpec{memory_sync_signature, memory_sync},
    FunctionSpec{memory_overview_signature, memory_overview},
    FunctionSpec{memory_schema_sql_signature, nullptr, memory_schema_sql},
    FunctionSpec{memory_schema_signature, nullptr, memory_schema},
    FunctionSpec{memory_relation_schema_signature, memory_relation_schema},
    FunctionSpec{memory_query_signature, memory_query},
    FunctionSpec{memory_graph_signature, memory_graph},
};

}  // namespace

// Returns add_functions' result unchanged; the module's execution step stops at -1.
int register_memory_functions(PyObject* module) { return bindings::add_functions(module, kMemoryFunctions); }

}  // namespace vorlen::native::extension
