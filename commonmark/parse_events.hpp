// The CommonMark parser's entry point: UTF-8 text in, ordered start/end events with byte ranges out.
#pragma once

#include <string_view>

#include "commonmark/events.hpp"

namespace vorlen::commonmark {

// Parses `text` as one Markdown document (the dialect and range conventions are described in
// commonmark/events.hpp). Never fails: any byte sequence gives a well-formed event list.
// Pure and thread-safe; time and memory grow linearly with the text.
EventList parse_events(std::string_view text);

}  // namespace vorlen::commonmark
