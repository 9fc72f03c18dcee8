// The module boundary guard and the interpreter-lock release guard.
#pragma once

#include <exception>
#include <new>
#include <utility>

#include "bindings/python.hpp"

namespace vorlen::bindings {

// Makes the panic exception class of one module object (derived from
// BaseException) and sets it as the module attribute "NativePanic".
int add_panic_class(PyObject* module);

// Raises the module's panic exception with the message and returns null. A
// failure while doing so aborts the process: no panic may reach the interpreter.
PyObject* raise_panic(PyObject* module, const char* message) noexcept;

namespace testing {
// Called while a panic is being turned into the Python exception; tests set it
// to make that handling fail. Null otherwise.
extern void (*on_panic_handling)();
}  // namespace testing

// Writes the fixed text to standard error and aborts the process.
[[noreturn]] void abort_uncaught_panic() noexcept;

// Reports a null result without a Python exception as SystemError.
PyObject* ensure_exception(PyObject* result) noexcept;

// Runs a function body at the module boundary: an allocation failure becomes
// MemoryError; any other C++ exception (a broken invariant) becomes the
// module's panic exception.
template <typename Body>
PyObject* guarded(PyObject* module, Body&& body) noexcept {
  try {
    return ensure_exception(std::forward<Body>(body)());
  } catch (const std::bad_alloc&) {
    // Running out of memory is the caller's condition, not a broken invariant.
    return PyErr_NoMemory();
  } catch (const std::exception& failure) {
    const char* message = nullptr;
    try {
      message = failure.what();
    } catch (...) {
      abort_uncaught_panic();
    }
    return raise_panic(module, message);
  } catch (...) {
    return raise_panic(module, "unknown panic");
  }
}

// Releases the interpreter lock for its lifetime and always takes it back,
// also when an exception leaves the scope.
class GilRelease {
 public:
  GilRelease() : state_(PyEval_SaveThread()) {}
  ~GilRelease() { PyEval_RestoreThread(state_); }
  GilRelease(const GilRelease&) = delete;
  GilRelease& operator=(const GilRelease&) = delete;

 private:
  PyThreadState* state_;
};

// Runs work with the interpreter lock released and returns its result.
template <typename Work>
auto without_gil(Work&& work) {
  GilRelease release;
  return std::forward<Work>(work)();
}

}  // namespace vorlen::bindings
