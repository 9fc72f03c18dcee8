// Converters from Python arguments to plain values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/python.hpp"

namespace vorlen::bindings {

// Each converter returns false with a Python exception set. Type mismatches
// raise TypeError "argument '<param>': <message>"; OverflowError and the
// interpreter's encoding errors pass through unchanged.

// Raises TypeError "argument '<param>': <message>".
void raise_argument_error(const char* param, const char* message);
// Raises TypeError "argument '<param>': '<type>' object is not an instance of '<expected>'".
void raise_not_instance(const char* param, PyObject* object, const char* expected);

// A str (or subclass) read in place as UTF-8; valid while the object lives.
bool to_str(PyObject* object, const char* param, std::string_view& out);
bool to_owned_str(PyObject* object, const char* param, std::string& out);
// Integers through the index protocol; bool counts as 0 or 1.
bool to_u8(PyObject* object, const char* param, std::uint8_t& out);
bool to_u64(PyObject* object, const char* param, std::uint64_t& out);
// Only True or False.
bool to_bool(PyObject* object, const char* param, bool& out);
// Any sequence but str and bytes; gives its length. Items are read with PySequence_GetItem.
bool check_sequence(PyObject* object, const char* param, Py_ssize_t& size);
// What to reserve for a sequence that claims `size` items: the claim is only a hint, capped,
// so a lying __len__ costs nothing and its items running out raise the sequence's own error.
std::size_t reservation_hint(Py_ssize_t size);
// A sequence whose items are all str, copied as UTF-8.
bool to_str_sequence(PyObject* object, const char* param, std::vector<std::string>& out);
// A tuple of exactly two items (borrowed); another length raises ValueError.
bool to_pair(PyObject* object, const char* param, PyObject*& first, PyObject*& second);
// A str or os.PathLike giving str, in the file-system encoding. An embedded
// NUL is kept: callers treat such a path as one that cannot be opened.
bool to_path(PyObject* object, const char* param, std::string& out);
// A sequence (not str or bytes) of such paths, every item converted in order.
bool to_path_sequence(PyObject* object, const char* param, std::vector<std::string>& out);

}  // namespace vorlen::bindings
