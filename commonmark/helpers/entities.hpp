// Lookup of HTML5 named character references, as CommonMark's entity references use them.
#pragma once

#include <optional>
#include <string_view>

namespace vorlen::commonmark::helpers {

// The UTF-8 text of the named reference `name` (without `&` and `;`), if it is one.
std::optional<std::string_view> lookup_entity(std::string_view name);

}  // namespace vorlen::commonmark::helpers
