// Structural checks every event list must pass: ranges in bounds and on character boundaries, order, nesting.
#pragma once

#include <string>
#include <string_view>

#include "commonmark/events.hpp"

namespace vorlen::commonmark::testing {

// An empty string when the events of `text` are sound, else what is wrong.
std::string check_event_invariants(std::string_view text, const EventList& events);

// Whether `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// One line per event ("start heading 0 8", "text 2 7 \"Title\""), for readable failures.
std::string describe_events(std::string_view text, const EventList& events);

}  // namespace vorlen::commonmark::testing
