// Test-only HTML renderer over the parser's events, in the output format of the CommonMark examples.
#pragma once

#include <string>
#include <string_view>

#include "commonmark/events.hpp"

namespace vorlen::commonmark::testing {

std::string render_html(const EventList& events);
std::string markdown_to_html(std::string_view markdown);

}  // namespace vorlen::commonmark::testing
