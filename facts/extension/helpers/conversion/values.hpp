// Small Python values built from row fields.
#pragma once

#include "bindings/values.hpp"

namespace vorlen::facts::extension::conversion {

using bindings::to_flag;
using bindings::to_int;
using bindings::to_text;
using bindings::tuple_of;

}  // namespace vorlen::facts::extension::conversion
