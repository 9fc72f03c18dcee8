// Git's wildmatch: shell glob matching with "**", bracket classes and escapes.
#pragma once

#include <string_view>

namespace vorlen::memory::tracking {

inline constexpr unsigned kWildmatchPathname = 1;  // "*" and "?" stop at "/"; "**" crosses it
inline constexpr unsigned kWildmatchCasefold = 2;  // ASCII letters compare without case

// Whether `text` matches `pattern` as Git's own matcher decides, quirks
// included (an escaped upper-case letter never matches under case folding).
// Both are read up to their first NUL, as C strings would be.
bool wildmatch(std::string_view pattern, std::string_view text, unsigned flags);

}  // namespace vorlen::memory::tracking
