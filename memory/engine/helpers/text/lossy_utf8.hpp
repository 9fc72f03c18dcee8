// UTF-8 decoding that replaces every invalid sequence with U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace vorlen::memory::engine {

// Each maximal ill-formed subpart becomes one U+FFFD, the practice Unicode
// recommends (and CPython's "replace" handler follows).
std::string lossy_utf8(std::string_view bytes);

}  // namespace vorlen::memory::engine
