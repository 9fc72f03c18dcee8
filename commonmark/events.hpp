// The event model of the CommonMark parser: kinds, payloads and the byte-range conventions.
//
// `parse_events` (commonmark/parse_events.hpp) turns UTF-8 text into an `EventList`: a flat,
// ordered list of events in document order. Elements are reported as a `start` event and a
// matching `end` event with everything inside them between; starts and ends nest properly.
// Leaves (`text`, `code`, `html`, `inline_html`, `footnote_reference`, `soft_break`,
// `hard_break`, `rule`, `task_list_marker`) are single events.
//
// Dialect: CommonMark 0.31.2 with
// - tables (GitHub style; the head row is the last line of a paragraph followed by a
//   delimiter row with as many cells; rows run to a blank line or the start of another block);
// - strikethrough with one or two tildes (opening and closing runs of equal length);
// - task-list markers `[ ]`, `[x]`, `[X]` followed by whitespace at the start of an item's
//   first paragraph (any other character between the brackets stays text);
// - footnotes: `[^label]:` definitions (a container whose continuation lines are indented by
//   four columns) and `[^label]` references, which are references only when a definition
//   exists (otherwise plain text);
// - heading attribute blocks: a trailing `{...}` of at least one `#id`, `.class` or
//   `key=value` item, preceded by whitespace, on an ATX heading (before or after a closing
//   sequence) or on the last line of a setext heading; `{}` and malformed blocks stay text;
// - block-quote alerts: `[!NOTE]`, `[!TIP]`, `[!IMPORTANT]`, `[!WARNING]`, `[!CAUTION]` (any
//   case) alone on the first line of a block quote; that line is consumed and gives no event;
// - definition lists: a term line (the last line of a paragraph) followed by lines that begin
//   with `:` and a space or tab; each such line opens a definition (a container like a list
//   item); further terms after a blank line join the same list, which is then not tight.
// Not recognised: smart punctuation, front matter, math, superscript, subscript, the older
// footnote syntax, wikilinks and extended autolinks (only CommonMark's angle-bracket
// autolinks are links).
//
// Byte ranges. Every event carries `start` and `end` (end exclusive), byte offsets into the
// parsed text, with 0 <= start <= end <= text length, both on UTF-8 character boundaries. An
// `end` event repeats the range of its `start` event, and a child's range lies inside its
// parent's.
// - Blocks start at their first byte after any container prefix: the `>` of a block quote,
//   the marker of a list item (and of the first item for a list), the first `#` of an ATX
//   heading, the first non-blank byte of a paragraph, setext heading, table, definition term
//   or thematic break, the `[` of a footnote definition, the `:` of a definition. A code
//   block or HTML block starts at the start of its first line after the container prefix, so
//   a fence or indentation lies inside. Blocks end just after the line ending of their last non-blank
//   line (for a setext heading, its underline; for a fenced code block, its closing fence),
//   or at the end of the text when that line has no line ending. A block quote's lines that
//   hold only `>` count as non-blank. Trailing blank lines are never inside a block, except
//   the content lines of an unclosed fenced code block or an HTML block of kinds 1 to 5.
//   A table's head covers the head row, a table row its line; a cell its trimmed content.
// - Inline ranges are exact: a link or image from its `[` / `![` / `<` to just after its
//   closing `)`, `]` or `>` (for a reference, the use site, never the definition); an inline
//   code span including its backticks; emphasis, strong and strikethrough including their
//   delimiters; a footnote reference from `[^` to `]`; inline HTML as written.
// - A `text` event covers the source bytes it decodes (an escape or an entity reference
//   included); adjacent text is merged into one event. A `soft_break` covers the line ending;
//   a `hard_break` its trailing spaces or backslash and the line ending. Text inside code
//   blocks and HTML blocks is one event per line, covering the line after its container
//   prefix and its line ending; its text ends in a line feed whatever the line ending was
//   (also on a last line without one), and indented blocks have their indentation removed.
// Ranges are correct through block-quote and list prefixes and across lines: the parser keeps
// a map from each block's stripped content back to source bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlen::commonmark {

enum class EventKind : std::uint8_t {
  start,               // the start of an element; see `tag`
  end,                 // the end of an element; same `tag` and range as its start
  text,                // `text`: decoded text (escapes and entities resolved, U+0000 as U+FFFD)
  code,                // inline code; `text`: its content per CommonMark (backticks removed,
                       // line endings as spaces, one leading and trailing space stripped)
  html,                // one line of an HTML block; `text`: the line as written, its line
                       // ending given as a line feed
  inline_html,         // `text`: the raw HTML as written
  footnote_reference,  // `text`: the label as written (only when a definition exists)
  soft_break,
  hard_break,
  rule,                // a thematic break
  task_list_marker,    // `checked`: `[x]` or `[X]`; range covers the brackets. It is the first
                       // event of its item's first paragraph (right after that start event).
};

enum class Tag : std::uint8_t {
  paragraph,
  heading,                     // `number`: level 1-6; `text`: id of an attribute block (may be
                               // empty); `title`: its classes joined by one space. Key-value
                               // items are recognised and removed but not reported.
  block_quote,                 // `alert`: the alert kind, `AlertKind::none` for a plain quote
  code_block,                  // `fenced`; `text`: the info string of a fenced block, escapes
                               // and entities resolved, trimmed (empty for indented blocks)
  html_block,                  // its lines follow as `html` events
  list,                        // `ordered`, `number`: start number (0 for a bullet list),
                               // `tight`, `delimiter`: '-', '+', '*', '.' or ')'
  item,                        // `delimiter` as for its list
  table,                       // children: one `table_head`, then `table_row`s
  table_head,                  // holds the cells of the head row directly (no table_row)
  table_row,
  table_cell,                  // `alignment`; only cells written in the row are reported (at
                               // most the head's column count); a renderer pads short rows
  footnote_definition,         // `text`: the label as written
  definition_list,             // `tight`: no blank line between its parts
  definition_list_title,       // the term: inline content of one line
  definition_list_definition,  // a container, like a list item
  emphasis,
  strong,
  strikethrough,
  link,   // `link_kind`; `text`: destination (escapes and entities resolved, not percent-
          // encoded; an e-mail autolink's destination is the bare address); `title`
  image,  // as link; the alternative text arrives as the events inside
};

enum class LinkKind : std::uint8_t {
  inline_link,
  reference_full,
  reference_collapsed,
  reference_shortcut,
  autolink_url,
  autolink_email,
};

enum class AlertKind : std::uint8_t { none, note, tip, important, warning, caution };

enum class Alignment : std::uint8_t { none, left, center, right };

struct Event {
  EventKind kind = EventKind::text;
  Tag tag = Tag::paragraph;  // meaningful for `start` and `end`
  LinkKind link_kind = LinkKind::inline_link;
  AlertKind alert = AlertKind::none;
  Alignment alignment = Alignment::none;
  bool ordered = false;
  bool fenced = false;
  bool tight = false;
  bool checked = false;
  char delimiter = 0;
  std::uint64_t number = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string_view text;   // views into the owning EventList's storage
  std::string_view title;
};

// The events of one parse. It owns the storage that the events' texts view, so it moves but
// does not copy.
class EventList {
 public:
  EventList() = default;
  EventList(std::vector<Event> events, std::unique_ptr<std::string> storage)
      : events_(std::move(events)), storage_(std::move(storage)) {}
  EventList(EventList&&) noexcept = default;
  EventList& operator=(EventList&&) noexcept = default;
  EventList(const EventList&) = delete;
  EventList& operator=(const EventList&) = delete;

  std::span<const Event> events() const { return events_; }
  std::size_t size() const { return events_.size(); }
  const Event& operator[](std::size_t i) const { return events_[i]; }
  auto begin() const { return events_.begin(); }
  auto end() const { return events_.end(); }

 private:
  std::vector<Event> events_;
  std::unique_ptr<std::string> storage_;  // heap-held, so moving the list keeps views valid
};

}  // namespace vorlen::commonmark
