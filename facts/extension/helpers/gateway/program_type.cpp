// The ProgramHandle Python class: no constructor, no attributes, owns its record.
#include "facts/extension/helpers/gateway/program_type.hpp"


#include "bindings/converters.hpp"

namespace vorlen::facts::extension::gateway {
namespace {

// The type's own part of each instance, located through the negative basicsize in kSpec; it holds
// the owning raw pointer to the record.
struct Storage {
  ProgramHandle* record;
};

Storage* storage_of(PyObject* object, PyObject* type) {
  return static_cast<Storage*>(PyObject_GetTypeData(object, reinterpret_cast<PyTypeObject*>(type)));
}

// Moves ownership back into a unique_ptr and nulls the field before deleting, so the record is
// freed once and the storage never points at freed memory. It then frees the object through the
// type's tp_free and drops the reference that an instance of a heap type holds to its type.
void dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  Storage* storage = storage_of(self, reinterpret_cast<PyObject*>(type));
  std::unique_ptr<ProgramHandle> owned(storage->record);
  storage->record = nullptr;
  owned.reset();
  auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_slot(self);
  Py_DECREF(type);
}

PyType_Slot kSlots[] = {
    {Py_tp_doc, const_cast<char*>("One parsed Python module retained for repeated fact extraction.")},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
    {0, nullptr},
};

// A negative basicsize asks CPython to append Storage after the base object, where
// PyObject_GetTypeData finds it; DISALLOW_INSTANTIATION stops Python code from creating handles,
// so only wrap_program makes them.
PyType_Spec kSpec = {
    "vorlen._native.ProgramHandle",
    -static_cast<int>(sizeof(Storage)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
    kSlots,
};

PyObject* type_object = nullptr;  // never released: one class for the process

}  // namespace

PyObject* program_handle_type() {
  // Called with the interpreter lock held, which serialises creation.
  if (type_object == nullptr) type_object = PyType_FromSpec(&kSpec);
  return type_object;
}

PyObject* wrap_program(std::unique_ptr<ProgramHandle> record) {
  PyObject* type = program_handle_type();
  if (type == nullptr) return nullptr;
  auto* tp = reinterpret_cast<PyTypeObject*>(type);
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(tp, Py_tp_alloc));
  // If allocation fails, the record is still owned by the unique_ptr and is deleted on return.
  PyObject* object = alloc(tp, 0);
  if (object == nullptr) return nullptr;
  storage_of(object, type)->record = record.release();
  return object;
}

bool to_program(PyObject* object, const char* param, ProgramHandle*& out) {
  PyObject* type = program_handle_type();
  if (type == nullptr) return false;
  if (!PyObject_TypeCheck(object, reinterpret_cast<PyTypeObject*>(type))) {
    bindings::raise_not_instance(param, object, "ProgramHandle");
    return false;
  }
  // A borrowed pointer: the Python object still owns the record, so it is valid only while that
  // object is alive.
  out = storage_of(object, type)->record;
  return true;
}

}  // namespace vorlen::facts::extension::gateway
