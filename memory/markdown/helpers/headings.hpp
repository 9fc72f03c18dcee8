// A document's outline: headings with slugs, paths, kinds and phase fields; sections; the preamble.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commonmark/events.hpp"
#include "memory/markdown/helpers/line_index.hpp"
#include "memory/markdown/models.hpp"

namespace vorlen::memory::markdown::headings {

using Events = std::span<const commonmark::Event>;

// Every heading the parser reports, in document order, ordinals 1 to n.
std::vector<MarkdownHeading> extract(std::string_view text, Events events, const LineIndex& lines);

// One heading from its collected inline text; `enclosing` is the stack of
// (level, text) of the headings above it, which this updates.
MarkdownHeading build_heading(std::string_view text, std::string_view collected, std::uint8_t level,
                              std::uint64_t start, std::uint64_t end, const LineIndex& lines,
                              std::vector<std::pair<std::uint8_t, std::string>>& enclosing, std::uint64_t ordinal);

// Alphanumerics lower-cased one by one; runs of white space, "_" and "-"
// between kept characters become one "-"; everything else is dropped.
std::string slug(std::string_view text);

// The phase-like reading of a heading text: a phase word as its first word
// changes the kind; a short key with a digit after it gives key and title.
struct PhaseReading {
  SemanticKind kind = SemanticKind::None;  // None: not a phase heading
  std::optional<std::string> key;
  std::optional<std::string> title;
};
PhaseReading phase_reading(std::string_view text);

// Where one heading's events lie in the document's event list.
struct HeadingEvents {
  std::size_t start = 0;  // index of its start event
  std::size_t end = 0;    // index of its end event
  bool top_level = false;  // inside no other element
};

// What lets a slice's plain text be read from the document's own events
// instead of a parse of the slice: where each heading's events are, and
// whether the text may hold link or footnote definitions, which a slice would
// not see.
struct SharedEvents {
  Events events;
  std::vector<HeadingEvents> headings;  // one per heading, in order
  bool definitions_possible = true;
};
SharedEvents shared_events(std::string_view text, Events events);

struct Preamble {
  std::string raw_markdown;
  std::string plain_text;
};
Preamble preamble(std::string_view text, std::span<const MarkdownHeading> headings);
// The same, with plain text from the shared events where that gives what a parse of the slice would.
Preamble preamble(std::string_view text, std::span<const MarkdownHeading> headings, const SharedEvents& shared);

// One section per heading except the title, each up to the next heading.
std::vector<MarkdownSection> sections(std::string_view text, std::span<const MarkdownHeading> headings,
                                      const LineIndex& lines);
std::vector<MarkdownSection> sections(std::string_view text, std::span<const MarkdownHeading> headings,
                                      const LineIndex& lines, const SharedEvents& shared);

}  // namespace vorlen::memory::markdown::headings
