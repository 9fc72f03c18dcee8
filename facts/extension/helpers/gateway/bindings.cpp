// Python-visible facts functions that need no handle.
#include "facts/extension/helpers/gateway/bindings.hpp"

#include <string_view>

#include "bindings/converters.hpp"
#include "bindings/guards.hpp"
#include "facts/extension/helpers/gateway/signatures.hpp"
#include "facts/positions/models.hpp"

namespace vorlen::facts::extension::gateway {
namespace {
constexpr const char* kBackendVersion = "0.1.0";
}

PyObject* backend_version(PyObject* module, PyObject*) {
  return bindings::guarded(module, [] { return PyUnicode_FromString(kBackendVersion); });
}

PyObject* locate_byte_offset(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return bindings::guarded(module, [&]() -> PyObject* {
    PyObject* values[2];
    if (!bindings::extract_arguments(locate_byte_offset_signature, args, nargsf, kwnames, values)) return nullptr;
    std::string_view source;
    std::uint64_t offset = 0;
    if (!bindings::to_str(values[0], "source", source)) return nullptr;
    if (!bindings::to_u64(values[1], "offset", offset)) return nullptr;
    const auto [line, column] = positions::LineIndex::of(source).locate(offset);
    return Py_BuildValue("(kk)", static_cast<unsigned long>(line), static_cast<unsigned long>(column));
  });
}

}  // namespace vorlen::facts::extension::gateway
