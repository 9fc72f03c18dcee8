// Model classes are looked up anew for every object, so a replaced or reloaded
// models module takes effect at once.
#include "facts/extension/helpers/gateway/model_types.hpp"

#include <vector>

namespace vorlen::facts::extension::gateway {
namespace {

constexpr const char* kModelsModule = "vorlen.analysis.models";
constexpr const char* kTypesModule = "vorlen.analysis.types";

bindings::Ref attribute_of_module(const char* module_name, const char* name) {
  bindings::Ref module = bindings::Ref::steal(PyImport_ImportModule(module_name));
  if (!module) return {};
  return bindings::Ref::steal(PyObject_GetAttrString(module.get(), name));
}

}  // namespace

bindings::Ref model_type(const char* name) { return attribute_of_module(kModelsModule, name); }

bindings::Ref call_positional(PyObject* callable, std::initializer_list<PyObject*> args) {
  std::vector<PyObject*> vector(args);
  return bindings::Ref::steal(PyObject_Vectorcall(callable, vector.data(), vector.size(), nullptr));
}

bindings::Ref make_model(const char* name, std::initializer_list<PyObject*> args) {
  bindings::Ref type = model_type(name);
  if (!type) return {};
  return call_positional(type.get(), args);
}

bindings::Ref type_member(const char* name, std::string_view value) {
  bindings::Ref enumeration = attribute_of_module(kTypesModule, name);
  if (!enumeration) return {};
  bindings::Ref text =
      bindings::Ref::steal(PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size())));
  if (!text) return {};
  return call_positional(enumeration.get(), {text.get()});
}

}  // namespace vorlen::facts::extension::gateway
