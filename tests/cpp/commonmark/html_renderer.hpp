// Test-only HTML renderer over the parser's events, in the output format of the CommonMark examples.
#pragma once

#include <string>
#include <string_view>

#include "commonmark/events.hpp"

namespace vorlen::commonmark::testing {

// How footnotes are written: as in the extension examples, or as Debian's cmark-gfm writes them.
enum class FootnoteStyle { examples, cmark_gfm };

std::string render_html(const EventList& events, FootnoteStyle style = FootnoteStyle::examples);
std::string markdown_to_html(std::string_view markdown,
                             FootnoteStyle style = FootnoteStyle::examples);

}  // namespace vorlen::commonmark::testing
