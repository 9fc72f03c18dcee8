// The Python-visible memory functions: extract arguments, call the engine,
// convert the result or raise the engine's error.
#include "native/extension/helpers/memory_bindings.hpp"

#include <string_view>

#include "bindings/converters.hpp"
#include "bindings/guards.hpp"
#include "bindings/values.hpp"
#include "memory/engine/main/memory_relation_schema.hpp"
#include "memory/engine/main/memory_schema.hpp"
#include "memory/engine/main/memory_schema_sql.hpp"
#include "native/extension/helpers/memory_conversion.hpp"
#include "native/extension/helpers/signatures.hpp"

namespace vorlen::native::extension {

PyObject* memory_schema_sql(PyObject* module, PyObject*) {
  return bindings::guarded(module, [] { return bindings::to_text(memory::engine::memory_schema_sql()).release(); });
}

PyObject* memory_schema(PyObject* module, PyObject*) {
  return bindings::guarded(module, [] { return memory_schema_object(memory::engine::memory_schema()).release(); });
}

PyObject* memory_relation_schema(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[1];
    if (!bindings::extract_arguments(memory_relation_schema_signature, args, nargsf, kwnames, values)) return nullptr;
    std::string_view name;
    if (!bindings::to_str(values[0], "name", name)) return nullptr;
    const auto relation = memory::engine::memory_relation_schema(name);
    if (!relation) return bindings::none().release();
    return memory_relation_schema_object(*relation).release();
  });
}

}  // namespace vorlen::native::extension
