// The links the CommonMark parser recognises: inline, reference and autolinks, classified local or external.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "commonmark/events.hpp"
#include "memory/markdown/helpers/line_index.hpp"
#include "memory/markdown/models.hpp"

namespace vorlen::memory::markdown::links {

// In the order links end, which is document order; ordinals are provisional.
std::vector<MarkdownLink> extract(std::string_view text, std::span<const commonmark::Event> events,
                                  const LineIndex& lines);

// "//" first, or a scheme of ASCII letters, digits, "+", "-" and "." before a colon past index 0.
bool is_external_destination(std::string_view destination);

}  // namespace vorlen::memory::markdown::links
