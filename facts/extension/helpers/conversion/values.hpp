// Small Python values built from row fields.
#pragma once

#include <cstdint>
#include <string_view>

#include "bindings/ref.hpp"

namespace vorlen::facts::extension::conversion {

inline bindings::Ref to_int(std::uint64_t value) {
  return bindings::Ref::steal(PyLong_FromUnsignedLongLong(value));
}
inline bindings::Ref to_text(std::string_view value) {
  return bindings::Ref::steal(PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size())));
}
inline bindings::Ref to_flag(bool value) { return bindings::Ref::borrow(value ? Py_True : Py_False); }

// A new tuple taking over the references; null when any item is null (its
// error is then the one set).
bindings::Ref tuple_of(std::initializer_list<bindings::Ref> items);

}  // namespace vorlen::facts::extension::conversion
