// UTF-8 validation, code point decoding and lossy decoding: the shared helpers.
#pragma once

#include "support/unicode.hpp"

namespace vorlen::memory::source {

using support::unicode::append_utf8;
using support::unicode::is_valid_utf8;
using support::unicode::kReplacementCharacter;
using support::unicode::lossy_utf8;
using DecodedCodePoint = support::unicode::Decoded;

inline DecodedCodePoint decode_code_point(std::string_view text, std::size_t offset) {
  return support::unicode::decode(text, offset);
}

}  // namespace vorlen::memory::source
