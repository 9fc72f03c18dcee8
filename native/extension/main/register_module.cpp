// The module entry: a multi-phase definition whose one execution step
// registers the facts side, then the memory side.
#include "bindings/guards.hpp"
#include "bindings/python.hpp"
#include "facts/extension/main/register_module.hpp"
#include "native/extension/helpers/memory_registration.hpp"

namespace {

// Runs once per module object; the panic class, then the facts side, then the memory side. The
// first -1 stops the chain with that step's Python error set.
int execute(PyObject* module) {
  // Py_mod_exec can receive an object that is not a module.
  if (!PyModule_Check(module)) {
    PyErr_SetString(PyExc_TypeError, "argument 'module': object is not a module");
    return -1;
  }
  if (vorlen::bindings::add_panic_class(module) != 0) return -1;
  if (vorlen::facts::extension::register_fact_functions(module) != 0) return -1;
  if (vorlen::native::extension::register_memory_functions(module) != 0) return -1;
  return 0;
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(execute)},
    {0, nullptr},
};

// Size 0 means no per-module state; the slot table makes this a multi-phase definition.
PyModuleDef kDefinition = {
    PyModuleDef_HEAD_INIT,
    "_native",
    "Register Vorlen's private native Python module.",
    0,
    nullptr,
    kSlots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

// PyModuleDef_Init returns the definition, and the interpreter creates the module and runs execute
// afterwards; the exported name must match the module name "_native".
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__native() {
  return PyModuleDef_Init(&kDefinition);
}
