// Argument converters with the module's error texts.
#include "bindings/converters.hpp"

#include <algorithm>

#include "bindings/ref.hpp"
#include "bindings/texts.hpp"

namespace vorlen::bindings {
namespace {

// Any failure while reading the type's name clears the error and gives "?", so building a message
// never leaves a second exception pending.
std::string type_name(PyObject* object) {
  Ref name = Ref::steal(PyType_GetName(Py_TYPE(object)));
  if (!name) {
    PyErr_Clear();
    return "?";
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(name.get(), &size);
  if (text == nullptr) {
    PyErr_Clear();
    return "?";
  }
  return std::string(text, static_cast<std::size_t>(size));
}

// The index protocol's value, or null with an error set.
Ref index_of(PyObject* object, const char* param) {
  // Checking the index protocol first gives non-integers the module's message. PyNumber_Index can
  // still fail, returning null with its own error set.
  if (!PyIndex_Check(object)) {
    PyErr_Format(PyExc_TypeError, "argument '%s': '%s' object cannot be interpreted as an integer", param,
                 type_name(object).c_str());
    return Ref();
  }
  return Ref::steal(PyNumber_Index(object));
}

// All integer range failures share this single OverflowError text.
void raise_out_of_range() { PyErr_SetString(PyExc_OverflowError, texts::kOutOfRange); }

}  // namespace

void raise_argument_error(const char* param, const char* message) {
  PyErr_Format(PyExc_TypeError, "argument '%s': %s", param, message);
}

void raise_not_instance(const char* param, PyObject* object, const char* expected) {
  PyErr_Format(PyExc_TypeError, "argument '%s': '%s' object is not an instance of '%s'", param,
               type_name(object).c_str(), expected);
}

// The view points into the str's cached UTF-8 buffer. A str that cannot be encoded, such as one
// with a lone surrogate, fails with the interpreter's error.
bool to_str(PyObject* object, const char* param, std::string_view& out) {
  if (!PyUnicode_Check(object)) {
    raise_not_instance(param, object, "str");
    return false;
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(object, &size);
  if (text == nullptr) return false;
  out = std::string_view(text, static_cast<std::size_t>(size));
  return true;
}

bool to_owned_str(PyObject* object, const char* param, std::string& out) {
  std::string_view view;
  if (!to_str(object, param, view)) return false;
  out.assign(view);
  return true;
}

// Accepts 0..255. Values beyond long long set `overflow` and get the same OverflowError as 256 or
// -1. True converts to 1.
bool to_u8(PyObject* object, const char* param, std::uint8_t& out) {
  Ref index = index_of(object, param);
  if (!index) return false;
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
  // -1 with an error set is a real failure. -1 without one is an ordinary negative value and falls
  // through to the range check.
  if (value == -1 && PyErr_Occurred()) return false;
  if (overflow != 0 || value < 0 || value > 255) {
    raise_out_of_range();
    return false;
  }
  out = static_cast<std::uint8_t>(value);
  return true;
}

// PyLong_AsUnsignedLongLong raises OverflowError for negative and too-large values; that error is
// replaced by the module's text. 2^64-1 also returns all-ones, but with no error set, so it is
// accepted.
bool to_u64(PyObject* object, const char* param, std::uint64_t& out) {
  Ref index = index_of(object, param);
  if (!index) return false;
  const unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();
    raise_out_of_range();
    return false;
  }
  out = static_cast<std::uint64_t>(value);
  return true;
}

// Only the bool singletons pass; the ints 0 and 1 are rejected, unlike in to_u8.
bool to_bool(PyObject* object, const char* param, bool& out) {
  if (!PyBool_Check(object)) {
    raise_not_instance(param, object, "bool");
    return false;
  }
  out = object == Py_True;
  return true;
}

bool check_sequence(PyObject* object, const char* param, Py_ssize_t& size) {
  // str and bytes pass PySequence_Check, so they are excluded explicitly; "ab" is never read as
  // ['a', 'b'].
  if (PyUnicode_Check(object) || PyBytes_Check(object) || !PySequence_Check(object)) {
    PyErr_Format(PyExc_TypeError, "argument '%s': '%s' object is not a sequence", param, type_name(object).c_str());
    return false;
  }
  size = PySequence_Size(object);
  // A failing __len__ gives -1 with its error set, which makes this return false.
  return size >= 0;
}

// Negative claims reserve 0, and claims above 65536 reserve 65536. A claim of 10^9 therefore
// reserves 65536, and the vector grows past that as items actually arrive.
std::size_t reservation_hint(Py_ssize_t size) {
  constexpr Py_ssize_t kMaxReserved = 1 << 16;
  return static_cast<std::size_t>(std::clamp<Py_ssize_t>(size, 0, kMaxReserved));
}

bool to_str_sequence(PyObject* object, const char* param, std::vector<std::string>& out) {
  Py_ssize_t size = 0;
  if (!check_sequence(object, param, size)) return false;
  // `out` is cleared first, so after a failure it holds only the items converted in this call.
  out.clear();
  out.reserve(reservation_hint(size));
  for (Py_ssize_t i = 0; i < size; ++i) {
    Ref item = Ref::steal(PySequence_GetItem(object, i));
    if (!item) return false;
    if (!PyUnicode_Check(item.get())) {
      // The item index in the message locates the offending element, e.g. item 2 of ['a', 'b', 3].
      PyErr_Format(PyExc_TypeError, "argument '%s': item %zd: '%s' object is not an instance of 'str'", param, i,
                   type_name(item.get()).c_str());
      return false;
    }
    Py_ssize_t length = 0;
    const char* text = PyUnicode_AsUTF8AndSize(item.get(), &length);
    if (text == nullptr) return false;
    out.emplace_back(text, static_cast<std::size_t>(length));
  }
  return true;
}

// The two items are borrowed, so they stay valid only while the tuple lives.
bool to_pair(PyObject* object, const char* param, PyObject*& first, PyObject*& second) {
  if (!PyTuple_Check(object)) {
    raise_not_instance(param, object, "tuple");
    return false;
  }
  const Py_ssize_t size = PyTuple_Size(object);
  if (size != 2) {
    // For example, (1, 2, 3) reports "found length 3".
    PyErr_Format(PyExc_ValueError, "argument '%s': expected a tuple of length 2, found length %zd", param, size);
    return false;
  }
  first = PyTuple_GetItem(object, 0);
  second = PyTuple_GetItem(object, 1);
  return first != nullptr && second != nullptr;
}

bool to_path(PyObject* object, const char* param, std::string& out) {
  // PyOS_FSPath accepts str, bytes and any object with __fspath__. Only its TypeError is
  // rewritten; other errors raised by __fspath__ pass through.
  Ref fspath = Ref::steal(PyOS_FSPath(object));
  if (!fspath) {
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
      PyErr_Clear();
      PyErr_Format(PyExc_TypeError, "argument '%s': expected str or os.PathLike object, not '%s'", param,
                   type_name(object).c_str());
    }
    return false;
  }
  // A bytes result is rejected here as not an instance of 'str'.
  if (!PyUnicode_Check(fspath.get())) {
    raise_not_instance(param, fspath.get(), "str");
    return false;
  }
  Ref encoded = Ref::steal(PyUnicode_EncodeFSDefault(fspath.get()));
  if (!encoded) return false;
  char* data = nullptr;
  Py_ssize_t length = 0;
  // The copy uses the reported length, so any embedded NUL byte is kept.
  if (PyBytes_AsStringAndSize(encoded.get(), &data, &length) != 0) return false;
  out.assign(data, static_cast<std::size_t>(length));
  return true;
}

bool to_path_sequence(PyObject* object, const char* param, std::vector<std::string>& out) {
  Py_ssize_t size = 0;
  if (!check_sequence(object, param, size)) return false;
  out.clear();
  out.reserve(reservation_hint(size));
  for (Py_ssize_t i = 0; i < size; ++i) {
    Ref item = Ref::steal(PySequence_GetItem(object, i));
    if (!item) return false;
    std::string path;
    // Each item is converted under the same param name; unlike to_str_sequence, the message gives
    // no item index.
    if (!to_path(item.get(), param, path)) return false;
    out.push_back(std::move(path));
  }
  return true;
}

}  // namespace vorlen::bindings
