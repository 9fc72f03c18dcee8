// Panic class, boundary guard support.
#include "bindings/guards.hpp"

#include <cstdio>
#include <cstdlib>

#include "bindings/ref.hpp"
#include "bindings/texts.hpp"

namespace vorlen::bindings {

namespace testing {
// Null unless a test installs a hook.
void (*on_panic_handling)() = nullptr;
}  // namespace testing

// Names the class "<module>.<class name>", which sets its __module__. Deriving from BaseException
// keeps `except Exception` from catching it. The module attribute holds its own reference, and the
// Ref drops the local one. Returns -1 with an error set on failure.
int add_panic_class(PyObject* module) {
  Ref name = Ref::steal(PyModule_GetNameObject(module));
  if (!name) return -1;
  Ref qualified = Ref::steal(PyUnicode_FromFormat("%U.%s", name.get(), texts::kPanicClassName));
  if (!qualified) return -1;
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(qualified.get(), &size);
  if (text == nullptr) return -1;
  Ref panic_class = Ref::steal(PyErr_NewException(text, PyExc_BaseException, nullptr));
  if (!panic_class) return -1;
  return PyObject_SetAttrString(module, texts::kPanicClassName, panic_class.get());
}

// The flush makes the text visible before abort ends the process without flushing.
void abort_uncaught_panic() noexcept {
  std::fputs(texts::kUncaughtPanic, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

PyObject* raise_panic(PyObject* module, const char* message) noexcept {
  try {
    // The hook runs inside the try, so a hook that throws reaches the abort path.
    if (testing::on_panic_handling != nullptr) testing::on_panic_handling();
    // The class is looked up at every panic, so a replaced module attribute is noticed here.
    Ref panic_class = Ref::steal(PyObject_GetAttrString(module, texts::kPanicClassName));
    if (!panic_class || !PyType_Check(panic_class.get()) ||
        !PyObject_IsSubclass(panic_class.get(), PyExc_BaseException)) {
      // The attribute was removed or replaced; the panic still surfaces.
      PyErr_Clear();
      PyErr_SetString(PyExc_SystemError, message);
      return nullptr;
    }
    PyErr_SetString(panic_class.get(), message);
    return nullptr;
  } catch (...) {
    abort_uncaught_panic();
  }
}

// A null result with no exception set is turned into SystemError, so the caller always sees an
// exception.
PyObject* ensure_exception(PyObject* result) noexcept {
  if (result == nullptr && !PyErr_Occurred()) {
    PyErr_SetString(PyExc_SystemError, "error return without exception set");
  }
  return result;
}

}  // namespace vorlen::bindings
