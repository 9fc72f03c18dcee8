// Model classes are looked up anew for every object, so a replaced or reloaded
// models module, or an import hook, takes effect at once. Each lookup is what
// `from vorlen.analysis.models import Name` does: the `__import__` of the
// caller's builtins is called with the name in the from-list, and the class is
// read from the module it returns. Only the texts and from-lists handed to
// `__import__` are made once; no module or class object is kept.
#include "facts/extension/helpers/gateway/model_types.hpp"

#include <unordered_map>

namespace vorlen::facts::extension::gateway {
namespace {

constexpr const char* kModelsModule = "vorlen.analysis.models";
constexpr const char* kTypesModule = "vorlen.analysis.types";

// An interned name and the one-element from-list holding it.
struct NameObjects {
  PyObject* name = nullptr;
  PyObject* from_list = nullptr;
};

// Interned texts by the address of their literal. Used under the interpreter
// lock only; forgotten (not released) when the interpreter has finalised, so a
// later interpreter in the same process makes its own.
std::unordered_map<const char*, NameObjects>& interned_names() {
  static auto* names = [] {
    auto* table = new std::unordered_map<const char*, NameObjects>();
    Py_AtExit([] { interned_names().clear(); });
    return table;
  }();
  return *names;
}

const NameObjects* name_objects(const char* literal) {
  auto& names = interned_names();
  if (auto found = names.find(literal); found != names.end()) return &found->second;
  bindings::Ref name = bindings::Ref::steal(PyUnicode_InternFromString(literal));
  if (!name) return nullptr;
  bindings::Ref from_list = bindings::Ref::steal(PyTuple_Pack(1, name.get()));
  if (!from_list) return nullptr;
  return &names.emplace(literal, NameObjects{name.release(), from_list.release()}).first->second;
}

bindings::Ref attribute_of_module(const char* module_literal, const char* name_literal) {
  const NameObjects* module_name = name_objects(module_literal);
  const NameObjects* name = module_name ? name_objects(name_literal) : nullptr;
  const NameObjects* import_key = name ? name_objects("__import__") : nullptr;
  if (!import_key) return {};
  PyObject* builtins = PyEval_GetBuiltins();
  if (!builtins) return {};
  PyObject* import = PyDict_GetItemWithError(builtins, import_key->name);
  if (!import) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_ImportError, "__import__ not found");
    return {};
  }
  bindings::Ref hold_import = bindings::Ref::borrow(import);
  PyObject* globals = PyEval_GetGlobals();
  if (!globals) globals = Py_None;
  bindings::Ref level = bindings::Ref::steal(PyLong_FromLong(0));
  if (!level) return {};
  PyObject* arguments[] = {module_name->name, globals, globals, name->from_list, level.get()};
  bindings::Ref module = bindings::Ref::steal(PyObject_Vectorcall(import, arguments, 5, nullptr));
  if (!module) return {};
  return bindings::Ref::steal(PyObject_GetAttr(module.get(), name->name));
}

}  // namespace

bindings::Ref model_type(ClassName name) { return attribute_of_module(kModelsModule, name.text()); }

bindings::Ref make_model(ClassName name, std::initializer_list<PyObject*> args) {
  bindings::Ref type = model_type(name);
  if (!type) return {};
  return call_positional(type.get(), args);
}

bindings::Ref type_member(ClassName name, std::string_view value) {
  bindings::Ref enumeration = attribute_of_module(kTypesModule, name.text());
  if (!enumeration) return {};
  bindings::Ref text =
      bindings::Ref::steal(PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size())));
  if (!text) return {};
  return call_positional(enumeration.get(), {text.get()});
}

}  // namespace vorlen::facts::extension::gateway
