// Link label normalisation of CommonMark: case folding and whitespace collapsing.
#pragma once

#include <string>
#include <string_view>

namespace vorlen::commonmark::helpers {

// The key under which a link label (without its brackets) matches: Unicode full case
// folding, leading and trailing whitespace removed, inner runs of whitespace as one space.
std::string normalize_label(std::string_view label);

}  // namespace vorlen::commonmark::helpers
