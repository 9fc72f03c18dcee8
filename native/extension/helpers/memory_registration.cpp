// The memory side's function table, in registration order.
#include "native/extension/helpers/memory_registration.hpp"

#include "bindings/registration.hpp"
#include "native/extension/helpers/memory_bindings.hpp"
#include "native/extension/helpers/signatures.hpp"

namespace vorlen::native::extension {
namespace {

using bindings::FunctionSpec;
using bindings::not_implemented;

#define VORLEN_PENDING(name) FunctionSpec{name##_signature, not_implemented<name##_signature>}

const FunctionSpec kMemoryFunctions[] = {
    VORLEN_PENDING(memory_dependency_probe),
    VORLEN_PENDING(memory_summary),
    FunctionSpec{memory_rebuild_signature, memory_rebuild},
    FunctionSpec{memory_check_signature, memory_check},
    VORLEN_PENDING(memory_archive),
    FunctionSpec{memory_sync_signature, memory_sync},
    VORLEN_PENDING(memory_overview),
    FunctionSpec{memory_schema_sql_signature, nullptr, memory_schema_sql},
    FunctionSpec{memory_schema_signature, nullptr, memory_schema},
    FunctionSpec{memory_relation_schema_signature, memory_relation_schema},
    FunctionSpec{memory_query_signature, memory_query},
    VORLEN_PENDING(memory_graph),
};

#undef VORLEN_PENDING

}  // namespace

int register_memory_functions(PyObject* module) { return bindings::add_functions(module, kMemoryFunctions); }

}  // namespace vorlen::native::extension
