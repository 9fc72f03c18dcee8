// Path texts taken apart into components and put back together.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlen::facts::snapshot {

// The components of a path: "/" first for an absolute path, then its names.
// Repeated and trailing separators and interior "." components are dropped; a
// leading "." and every ".." are kept, since removing them would change what the
// path names. So "/a//b/./c/" gives "/", "a", "b", "c" and "./a" gives ".", "a".
std::vector<std::string_view> path_components(std::string_view path);

// base joined with name; an absolute name replaces base, an empty base gives
// name alone, and an empty name leaves a trailing separator on base.
std::string join_path(std::string_view base, std::string_view name);

// A path with an embedded NUL names no file: it is refused, never truncated.
bool has_nul(std::string_view path);

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

}  // namespace vorlen::facts::snapshot
