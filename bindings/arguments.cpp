// Vector-call argument extraction with CPython-like error texts.
#include "bindings/arguments.hpp"

namespace vorlen::bindings {

// Works in three passes: copy the positionals, match each keyword by name to a slot, then require
// every slot to be filled. `out` needs room for one entry per parameter. Keyword values follow the
// positionals in `args`, so keyword k is at args[positional + k].
bool extract_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargsf,
                       PyObject* kwnames, PyObject** out) {
  const Py_ssize_t count = static_cast<Py_ssize_t>(signature.parameters.size());
  const Py_ssize_t positional = PyVectorcall_NARGS(static_cast<std::size_t>(nargsf));
  const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_Size(kwnames);
  // PyTuple_Size returns -1 with an error set when kwnames is not a tuple.
  if (keywords < 0) return false;

  if (positional > count) {
    if (count == 0) {
      // This text counts keywords too: f(1, x=2) reports "takes no arguments (2 given)".
      PyErr_Format(PyExc_TypeError, "%s() takes no arguments (%zd given)", signature.function,
                   positional + keywords);
    } else {
      PyErr_Format(PyExc_TypeError, "%s() takes %zd positional argument%s but %zd %s given",
                   signature.function, count, count == 1 ? "" : "s", positional,
                   positional == 1 ? "was" : "were");
    }
    return false;
  }
  // Null marks a slot not yet filled, for the later duplicate and missing checks.
  for (Py_ssize_t i = 0; i < count; ++i) out[i] = i < positional ? args[i] : nullptr;

  for (Py_ssize_t k = 0; k < keywords; ++k) {
    PyObject* name = PyTuple_GetItem(kwnames, k);
    if (name == nullptr) return false;
    Py_ssize_t slot = -1;
    for (Py_ssize_t i = 0; i < count; ++i) {
      const int equal = PyUnicode_CompareWithASCIIString(name, signature.parameters[static_cast<std::size_t>(i)]);
      if (equal == 0) {
        slot = i;
        break;
      }
    }
    if (slot < 0) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", signature.function, name);
      return false;
    }
    // A slot already filled by a positional or an earlier keyword is a duplicate, e.g. f(1, a=2)
    // when a is the first parameter.
    if (out[slot] != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", signature.function,
                   signature.parameters[static_cast<std::size_t>(slot)]);
      return false;
    }
    out[slot] = args[positional + k];
  }

  for (Py_ssize_t i = 0; i < count; ++i) {
    if (out[i] == nullptr) {
      // The reported position is 1-based: the first parameter is pos 1.
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %zd)", signature.function,
                   signature.parameters[static_cast<std::size_t>(i)], i + 1);
      return false;
    }
  }
  return true;
}

}  // namespace vorlen::bindings
