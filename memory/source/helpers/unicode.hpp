// The Unicode questions of discovery: the shared ICU helpers.
#pragma once

#include "support/unicode.hpp"

namespace vorlen::memory::source {

using support::unicode::append_lowercase_context_free;
using support::unicode::is_alphanumeric;
using support::unicode::is_white_space;
using support::unicode::lowercase_context_free;
using support::unicode::lowercase_full;
using support::unicode::trim;

}  // namespace vorlen::memory::source
