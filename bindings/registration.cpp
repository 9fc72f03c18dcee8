// Registration of function tables into a module.
#include "bindings/registration.hpp"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bindings/ref.hpp"

namespace vorlen::bindings {
namespace {

// The interpreter's internal form of a text signature: it becomes
// __text_signature__ and leaves no docstring.
std::string signature_doc(const Signature& signature) {
  // For example, function "scan" with parameters root and limit gives "scan(root, limit)\n--\n\n".
  std::string doc = signature.function;
  doc += '(';
  for (std::size_t i = 0; i < signature.parameters.size(); ++i) {
    if (i != 0) doc += ", ";
    doc += signature.parameters[i];
  }
  doc += ")\n--\n\n";
  return doc;
}

// A deque never moves its elements on push_back. The docs' c_str pointers and the addresses taken
// of defs therefore stay valid as entries are added.
struct BuiltTable {
  std::deque<std::string> docs;
  std::deque<PyMethodDef> defs;
};

// Function objects point at their method definitions, so these live for the
// process; a table is built once however often the module is imported.
std::vector<PyMethodDef*>& definitions_of(std::span<const FunctionSpec> table) {
  // The map is allocated and never deleted, so the definitions outlive static destruction while
  // function objects may still point at them. The mutex serialises building.
  static std::mutex lock;
  static auto* built = new std::map<const FunctionSpec*, std::pair<BuiltTable, std::vector<PyMethodDef*>>>;
  std::lock_guard<std::mutex> guard(lock);
  // Tables are keyed by their array's address: the same array reuses its entries, while a
  // different array with equal contents is built anew.
  auto [it, inserted] = built->try_emplace(table.data());
  auto& [storage, pointers] = it->second;
  if (inserted) {
    for (const FunctionSpec& spec : table) {
      storage.docs.push_back(signature_doc(spec.signature));
      PyMethodDef def{};
      def.ml_name = spec.signature.function;
      // A no-argument entry takes precedence; otherwise the fast entry is used with keyword
      // support.
      if (spec.no_args != nullptr) {
        // The cast passes through void(*)() because the entry's real type differs from
        // PyCFunction; ml_flags tells the interpreter how to call it.
        def.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(spec.no_args));
        def.ml_flags = METH_NOARGS;
      } else {
        def.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(spec.fast));
        def.ml_flags = METH_FASTCALL | METH_KEYWORDS;
      }
      def.ml_doc = storage.docs.back().c_str();
      storage.defs.push_back(def);
      pointers.push_back(&storage.defs.back());
    }
  }
  return pointers;
}

}  // namespace

// Creates __all__ as an empty list when the attribute is missing; any other lookup error is
// returned as -1. A non-list __all__ is rejected. The name is appended before the attribute is
// set, and calling twice with the same name appends it twice.
int add_named_object(PyObject* module, PyObject* name, PyObject* object) {
  Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
    all = Ref::steal(PyList_New(0));
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) != 0) return -1;
  }
  if (!PyList_Check(all.get())) {
    PyErr_SetString(PyExc_TypeError, "__all__ must be a list");
    return -1;
  }
  if (PyList_Append(all.get(), name) != 0) return -1;
  return PyObject_SetAttr(module, name, object);
}

int add_functions(PyObject* module, std::span<const FunctionSpec> table) {
  Ref module_name = Ref::steal(PyModule_GetNameObject(module));
  if (!module_name) return -1;
  for (PyMethodDef* def : definitions_of(table)) {
    // The module's name is passed as the function's __module__.
    Ref function = Ref::steal(PyCFunction_NewEx(def, module, module_name.get()));
    if (!function) return -1;
    // __name__ is taken from the function object, so the __all__ entry matches the name the
    // interpreter exposes.
    Ref name = Ref::steal(PyObject_GetAttrString(function.get(), "__name__"));
    if (!name) return -1;
    if (add_named_object(module, name.get(), function.get()) != 0) return -1;
  }
  return 0;
}

}  // namespace vorlen::bindings
