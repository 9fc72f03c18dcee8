// Headings from the parser's events, with the slug, kind and phase rules; sections and the preamble as slices.
#include "memory/markdown/helpers/headings.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "memory/markdown/helpers/assembly.hpp"
#include "memory/markdown/helpers/text.hpp"
#include "memory/markdown/helpers/unicode.hpp"

namespace vorlen::memory::markdown::headings {
namespace {

using commonmark::EventKind;
using commonmark::Tag;

// Matched against a heading's first word with ASCII case folding, so "PHASE", "Stage" and
// "milestone" all match.
constexpr std::array<std::pair<std::string_view, SemanticKind>, 4> kPhaseWords = {{
    {"phase", SemanticKind::Phase},
    {"stage", SemanticKind::Stage},
    {"milestone", SemanticKind::Milestone},
    {"checkpoint", SemanticKind::Checkpoint},
}};

// ASCII only, unlike the Unicode check in trim_non_alphanumeric; the phase key is held to ASCII
// letters and digits.
bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The text without leading and trailing characters that are not alphanumeric.
std::string_view trim_non_alphanumeric(std::string_view text) {
  // Invalid byte sequences count as non-alphanumeric, so they are skipped like punctuation.
  std::size_t start = 0;
  while (start < text.size()) {
    const unicode::Decoded d = unicode::decode(text, start);
    if (d.valid && unicode::is_alphanumeric(d.code_point)) break;
    start += d.length;
  }
  // end tracks the byte just past the last alphanumeric seen, so "(Phase):" yields "Phase" and
  // text with no alphanumeric yields an empty view at its end.
  std::size_t end = start;
  std::size_t at = start;
  while (at < text.size()) {
    const unicode::Decoded d = unicode::decode(text, at);
    at += d.length;
    if (d.valid && unicode::is_alphanumeric(d.code_point)) end = at;
  }
  return text.substr(start, end - start);
}

}  // namespace

// Example: "  Phase_2 -- Plan!" gives "phase-2-plan". A separator only sets pending, and the dash
// is written before the next kept character and only once output exists, so leading and trailing
// separators vanish and runs collapse. Other punctuation sets nothing, so "a.b" gives "ab" while
// "a . b" gives "a-b".
std::string slug(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const unicode::Decoded d = unicode::decode(text, at);
    at += d.length;
    // Invalid sequences are dropped without setting pending, so they neither split nor join words.
    if (!d.valid) continue;
    const char32_t c = d.code_point;
    if (unicode::is_alphanumeric(c)) {
      if (pending && !out.empty()) out.push_back('-');
      unicode::append_lowercase(out, c);
      pending = false;
    } else if (c == '_' || c == '-' || unicode::is_white_space(c)) {
      pending = true;
    }
  }
  return out;
}

// Example: "Phase 2: Build the index" gives the first word "Phase", kind Phase, the rest "2: Build
// the index", key "2" and title "Build the index". Without any white space, split and rest_start
// stay at the text's end, so the rest is empty and only the kind can be set.
PhaseReading phase_reading(std::string_view text) {
  PhaseReading out;
  std::size_t split = text.size();
  std::size_t rest_start = text.size();
  for (std::size_t at = 0; at < text.size();) {
    const unicode::Decoded d = unicode::decode(text, at);
    if (d.valid && unicode::is_white_space(d.code_point)) {
      split = at;
      rest_start = at + d.length;
      break;
    }
    at += d.length;
  }
  const std::string_view word = trim_non_alphanumeric(text.substr(0, split));
  // The words differ, so at most one assignment happens even without a break.
  for (const auto& [name, kind] : kPhaseWords) {
    if (unicode::ascii_equal_ignoring_case(word, name)) out.kind = kind;
  }
  // A heading with no phase word gets neither a key nor a title.
  if (out.kind == SemanticKind::None) return out;

  const std::string_view rest = unicode::trim(text.substr(rest_start));
  std::size_t candidate_end = rest.size();
  // The key candidate ends at the first ':', '-' or white space, so "2-beta rollout" gives the
  // candidate "2".
  for (std::size_t at = 0; at < rest.size();) {
    const unicode::Decoded d = unicode::decode(rest, at);
    if (d.valid && (d.code_point == ':' || d.code_point == '-' || unicode::is_white_space(d.code_point))) {
      candidate_end = at;
      break;
    }
    at += d.length;
  }
  std::string_view key = rest.substr(0, candidate_end);
  while (!key.empty() && !is_ascii_alnum(key.front())) key.remove_prefix(1);
  while (!key.empty() && !is_ascii_alnum(key.back())) key.remove_suffix(1);
  // Valid keys have 1 to 8 bytes, all ASCII letters or digits, with at least one digit: "v10"
  // passes, "A" fails for lack of a digit and "123456789" fails on length. On failure the kind
  // stays set but key and title stay absent.
  bool valid = !key.empty() && key.size() <= 8;
  bool digit = false;
  for (const char c : key) {
    if (!is_ascii_alnum(c)) valid = false;
    if (c >= '0' && c <= '9') digit = true;
  }
  if (!valid || !digit) return out;
  out.key = std::string(key);

  // The title starts after the untrimmed candidate, and leading separators are skipped one code
  // point at a time, so "2 - Build" and "2: Build" both give "Build".
  std::string_view title = rest.substr(candidate_end);
  while (!title.empty()) {
    const unicode::Decoded d = unicode::decode(title, 0);
    if (!(d.valid && (d.code_point == ':' || d.code_point == '-' || unicode::is_white_space(d.code_point)))) break;
    title.remove_prefix(d.length);
  }
  title = unicode::trim(title);
  if (!title.empty()) out.title = std::string(title);
  return out;
}

// Popping every entry at the same or a deeper level leaves only strictly shallower ancestors, so
// levels 1, 2, 3, 2 leave the last heading's path as the level-1 text and then its own.
MarkdownHeading build_heading(std::string_view text, std::string_view collected, std::uint8_t level,
                              std::uint64_t start, std::uint64_t end, const LineIndex& lines,
                              std::vector<std::pair<std::uint8_t, std::string>>& enclosing, std::uint64_t ordinal) {
  MarkdownHeading h;
  h.text = std::string(unicode::trim(collected));
  while (!enclosing.empty() && enclosing.back().first >= level) enclosing.pop_back();
  enclosing.emplace_back(level, h.text);
  h.slug = slug(h.text);
  // The slug-derived kind stands unless the phase reading finds a phase word, which then overrides
  // it.
  h.semantic_kind = semantic_kind_from_slug(h.slug);
  PhaseReading phase = phase_reading(h.text);
  if (phase.kind != SemanticKind::None) {
    h.semantic_kind = phase.kind;
    h.phase_key = std::move(phase.key);
    h.phase_title = std::move(phase.title);
  }
  h.heading_path.reserve(enclosing.size());
  for (const auto& entry : enclosing) h.heading_path.push_back(entry.second);
  h.raw_markdown = std::string(unicode::valid_slice(text, start, end));
  h.ordinal = ordinal;
  h.level = level;
  set_span(h, lines.source_range(start, end));
  return h;
}

// The buffer exists only between a heading's start and end events; text, inline code and footnote
// references add their text, breaks add one space, and every other event is skipped, so emphasis
// loses its markers but keeps its words.
std::vector<MarkdownHeading> extract(std::string_view text, Events events, const LineIndex& lines) {
  std::vector<MarkdownHeading> out;
  std::vector<std::pair<std::uint8_t, std::string>> enclosing;
  std::optional<std::string> buffer;
  std::uint8_t level = 1;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  for (const commonmark::Event& e : events) {
    switch (e.kind) {
      case EventKind::start:
        if (e.tag == Tag::heading) {
          buffer.emplace();
          // The parser's level number is clamped into 1..6, so 0 becomes 1 and 9 becomes 6.
          level = static_cast<std::uint8_t>(std::clamp<std::uint64_t>(e.number, 1, 6));
          start = e.start;
          end = e.end;
        }
        break;
      case EventKind::end:
        if (e.tag == Tag::heading && buffer) {
          // Ordinals follow the order headings close, starting at 1.
          out.push_back(build_heading(text, *buffer, level, start, end, lines, enclosing, out.size() + 1));
          buffer.reset();
        }
        break;
      case EventKind::text:
      case EventKind::code:
      case EventKind::footnote_reference:
        if (buffer) buffer->append(e.text);
        break;
      case EventKind::soft_break:
      case EventKind::hard_break:
        if (buffer) buffer->push_back(' ');
        break;
      default:
        break;
    }
  }
  return out;
}

// depth counts start events not yet closed, so a heading is top-level exactly when its start event
// occurs with nothing open, as when it is not inside a list item or block quote.
SharedEvents shared_events(std::string_view text, Events events) {
  SharedEvents shared;
  shared.events = events;
  // Every link reference and footnote definition holds "]:".
  shared.definitions_possible = text.find("]:") != std::string_view::npos;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const commonmark::Event& e = events[i];
    if (e.kind == EventKind::start) {
      if (e.tag == Tag::heading) shared.headings.push_back({i, i, depth == 0});
      ++depth;
    } else if (e.kind == EventKind::end) {
      // The guard keeps depth from wrapping below zero on an unmatched end event.
      if (depth > 0) --depth;
      // Headings contain no headings, so the heading end belongs to the most recently recorded
      // heading.
      if (e.tag == Tag::heading && !shared.headings.empty()) shared.headings.back().end = i;
    }
  }
  return shared;
}

namespace {

// The plain text of text[start, end), from the shared events between two
// event indices when both ends are top-level headings (or the text's ends),
// else from a parse of the slice.
//
// Why the shared events serve: a top-level heading closes every block before
// it and cannot continue one, so the blocks between two such headings are
// exactly what the slice parses into; inline content differs only through
// definitions, which the text then has none of; and plain text depends on
// the events' texts, not their offsets.
std::string slice_plain_text(std::string_view raw, const SharedEvents* shared, std::optional<std::size_t> from,
                             std::optional<std::size_t> to) {
  // Every condition must hold for the shared path; otherwise the slice is parsed on its own, which
  // is always available.
  if (shared != nullptr && !shared->definitions_possible && from && to && *from <= *to) {
    return text::plain_text(shared->events.subspan(*from, *to - *from));
  }
  return text::plain_text(raw);
}

Preamble build_preamble(std::string_view text, std::span<const MarkdownHeading> headings,
                        const SharedEvents* shared) {
  // The raw slice comes from the byte bounds; the event indices below must mark the same two
  // headings.
  const assembly::PreambleBounds bounds = assembly::preamble_bounds(headings, text.size());
  Preamble out;
  out.raw_markdown = std::string(unicode::valid_slice(text, bounds.start, bounds.end));
  std::optional<std::size_t> from;
  std::optional<std::size_t> to;
  // Heading i in the list is paired with shared heading i only when both counts agree; otherwise
  // from and to stay empty and the slice is parsed.
  if (shared != nullptr && shared->headings.size() == headings.size()) {
    // Defaults cover a missing title (start from the first event) and a missing later heading (run
    // to the last event).
    from = 0;
    to = shared->events.size();
    // The same headings as preamble_bounds picks.
    for (std::size_t i = 0; i < headings.size(); ++i) {
      if (headings[i].level != 1) continue;
      // The preamble begins with the event after the title's end event; a title that is not
      // top-level yields nullopt, which forces a parse.
      from = shared->headings[i].top_level ? std::optional(shared->headings[i].end + 1) : std::nullopt;
      break;
    }
    for (std::size_t i = 0; i < headings.size(); ++i) {
      if (headings[i].start_byte >= bounds.start && headings[i].level >= 2) {
        to = shared->headings[i].top_level ? std::optional(shared->headings[i].start) : std::nullopt;
        break;
      }
    }
    // An empty slice takes the empty event range 0..0, which keeps the shared path even if a bound
    // was not top-level.
    if (out.raw_markdown.empty()) from = to = 0;
  }
  out.plain_text = slice_plain_text(out.raw_markdown, shared, from, to);
  return out;
}

std::vector<MarkdownSection> build_sections(std::string_view text, std::span<const MarkdownHeading> headings,
                                            const LineIndex& lines, const SharedEvents* shared) {
  std::vector<MarkdownSection> out;
  // Only the first level-1 heading is the title and gets no section; any later level-1 heading
  // gets one like any other.
  const MarkdownHeading* title = nullptr;
  for (const MarkdownHeading& h : headings) {
    if (h.level == 1) {
      title = &h;
      break;
    }
  }
  const bool placed = shared != nullptr && shared->headings.size() == headings.size();
  for (std::size_t i = 0; i < headings.size(); ++i) {
    const MarkdownHeading& h = headings[i];
    if (&h == title) continue;
    const bool last = i + 1 == headings.size();
    const std::uint64_t start = h.start_byte;
    // A section runs to the next heading of any level, so sections never nest; the last one runs
    // to the end of the text.
    const std::uint64_t end = last ? text.size() : headings[i + 1].start_byte;
    MarkdownSection s;
    s.heading_path = h.heading_path;
    s.raw_markdown = std::string(unicode::valid_slice(text, start, end));
    std::optional<std::size_t> from;
    std::optional<std::size_t> to;
    // Both boundaries must be top-level headings: a section whose next heading sits inside a list
    // item is parsed from its raw slice instead.
    if (placed && shared->headings[i].top_level && (last || shared->headings[i + 1].top_level)) {
      from = shared->headings[i].start;
      to = last ? shared->events.size() : shared->headings[i + 1].start;
      // As in the preamble, an empty slice uses the empty range 0..0.
      if (s.raw_markdown.empty()) from = to = 0;
    }
    s.plain_text = slice_plain_text(s.raw_markdown, shared, from, to);
    // Section ordinals count sections only, so with the title first, section 1 has heading_ordinal
    // 2.
    s.ordinal = out.size() + 1;
    s.heading_ordinal = h.ordinal;
    set_span(s, lines.source_range(start, end));
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

// Without shared events the plain text always comes from parsing the preamble's raw slice.
Preamble preamble(std::string_view text, std::span<const MarkdownHeading> headings) {
  return build_preamble(text, headings, nullptr);
}

// The shared events must come from the same text and the same event list the headings were
// extracted from, or the index pairing is meaningless.
Preamble preamble(std::string_view text, std::span<const MarkdownHeading> headings, const SharedEvents& shared) {
  return build_preamble(text, headings, &shared);
}

std::vector<MarkdownSection> sections(std::string_view text, std::span<const MarkdownHeading> headings,
                                      const LineIndex& lines) {
  return build_sections(text, headings, lines, nullptr);
}

std::vector<MarkdownSection> sections(std::string_view text, std::span<const MarkdownHeading> headings,
                                      const LineIndex& lines, const SharedEvents& shared) {
  return build_sections(text, headings, lines, &shared);
}

}  // namespace vorlen::memory::markdown::headings
