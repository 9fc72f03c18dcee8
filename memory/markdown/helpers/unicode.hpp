// UTF-8 decoding and the Unicode properties the Markdown model asks about: the shared ICU helpers.
#pragma once

#include "support/unicode.hpp"

namespace vorlen::memory::markdown::unicode {

using support::unicode::append_utf8;
using support::unicode::ascii_equal_ignoring_case;
using support::unicode::decode;
using support::unicode::decode_before;
using support::unicode::Decoded;
using support::unicode::is_alphanumeric;
using support::unicode::is_boundary;
using support::unicode::is_numeric;
using support::unicode::is_valid_utf8;
using support::unicode::is_white_space;
using support::unicode::trim;
using support::unicode::trim_end;
using support::unicode::trim_start;
using support::unicode::valid_slice;

// The full lower-case mapping of one character taken alone (no context rules).
inline void append_lowercase(std::string& out, char32_t c) { support::unicode::append_lowercase_context_free(out, c); }

}  // namespace vorlen::memory::markdown::unicode
