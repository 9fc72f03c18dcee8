// Plain text of Markdown: one line per block-level line of text, markup removed, blank lines dropped.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "commonmark/events.hpp"

namespace vorlen::memory::markdown::text {

// Parses the text on its own, so a slice is read without the rest of its document.
std::string plain_text(std::string_view markdown);

// The same from events already parsed from the whole text.
std::string plain_text(std::span<const commonmark::Event> events);

}  // namespace vorlen::memory::markdown::text
