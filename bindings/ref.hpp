// Owned references to Python objects.
#pragma once

#include <utility>

#include "bindings/python.hpp"

namespace vorlen::bindings {

// Owns one strong reference; releases it on destruction. Needs the interpreter lock.
class Ref {
 public:
  Ref() = default;
  // Takes over a new reference (which may be null after a failed call).
  static Ref steal(PyObject* object) { return Ref(object); }
  // Takes a new reference to a borrowed object.
  static Ref borrow(PyObject* object) {
    Py_XINCREF(object);
    return Ref(object);
  }

  Ref(const Ref& other) : object_(other.object_) { Py_XINCREF(object_); }
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() { Py_XDECREF(object_); }

  PyObject* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Gives up ownership: the caller now holds the reference.
  PyObject* release() { return std::exchange(object_, nullptr); }

 private:
  explicit Ref(PyObject* object) : object_(object) {}
  PyObject* object_ = nullptr;
};

}  // namespace vorlen::bindings
