// Building Python values: numbers, texts, flags and tuples.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "bindings/ref.hpp"

namespace vorlen::bindings {

inline Ref to_int(std::uint64_t value) { return Ref::steal(PyLong_FromUnsignedLongLong(value)); }
inline Ref to_signed_int(std::int64_t value) { return Ref::steal(PyLong_FromLongLong(value)); }
inline Ref to_text(std::string_view value) {
  return Ref::steal(PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size())));
}
// Text whose bytes we did not write: each ill-formed UTF-8 sequence becomes U+FFFD.
inline Ref to_lossy_text(std::string_view value) {
  return Ref::steal(PyUnicode_DecodeUTF8(value.data(), static_cast<Py_ssize_t>(value.size()), "replace"));
}
inline Ref to_flag(bool value) { return Ref::borrow(value ? Py_True : Py_False); }
inline Ref none() { return Ref::borrow(Py_None); }

// A new tuple of the items; null when any item is null (its error is the one set).
Ref tuple_of(std::initializer_list<Ref> items);
Ref tuple_from(std::vector<Ref> items);

// Converts each element with `convert` (which gives a Ref) into one tuple,
// stopping at the first failure.
template <typename Range, typename Convert>
Ref tuple_map(const Range& range, Convert&& convert) {
  if constexpr (requires { std::size(range); }) {
    // Filled in place; a tuple given up half-filled releases what it holds.
    Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(std::size(range))));
    if (!tuple) return {};
    Py_ssize_t index = 0;
    for (const auto& element : range) {
      Ref item = convert(element);
      if (!item || PyTuple_SetItem(tuple.get(), index++, item.release()) != 0) return {};
    }
    return tuple;
  } else {
    std::vector<Ref> items;
    for (const auto& element : range) {
      Ref item = convert(element);
      if (!item) return {};
      items.push_back(std::move(item));
    }
    return tuple_from(std::move(items));
  }
}

}  // namespace vorlen::bindings
