// Argument extraction for vector calls with keywords.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>

#include "bindings/python.hpp"

namespace vorlen::bindings {

// The fixed signature of one Python-visible function: every parameter is
// required and positional-or-keyword.
struct Signature {
  const char* function;
  std::span<const char* const> parameters;
};

// Places the argument of parameter i into out[i] (borrowed) from a vector
// call. A missing, surplus or duplicated argument, or an unknown keyword,
// raises TypeError naming the function and, where one is at fault, the
// parameter or keyword, and returns false.
bool extract_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargsf,
                       PyObject* kwnames, PyObject** out);

}  // namespace vorlen::bindings
