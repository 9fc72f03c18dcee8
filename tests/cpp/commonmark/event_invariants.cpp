// The structural checks of event lists, shared by the tests and the fuzz target.
#include "event_invariants.hpp"

#include <sstream>
#include <vector>

namespace vorlen::commonmark::testing {
namespace {

// Used only in error text. The "?" after the switch is reached only for a value outside the listed
// enumerators.
const char* tag_name(Tag t) {
  switch (t) {
    case Tag::paragraph: return "paragraph";
    case Tag::heading: return "heading";
    case Tag::block_quote: return "block_quote";
    case Tag::code_block: return "code_block";
    case Tag::html_block: return "html_block";
    case Tag::list: return "list";
    case Tag::item: return "item";
    case Tag::table: return "table";
    case Tag::table_head: return "table_head";
    case Tag::table_row: return "table_row";
    case Tag::table_cell: return "table_cell";
    case Tag::footnote_definition: return "footnote_definition";
    case Tag::definition_list: return "definition_list";
    case Tag::definition_list_title: return "definition_list_title";
    case Tag::definition_list_definition: return "definition_list_definition";
    case Tag::emphasis: return "emphasis";
    case Tag::strong: return "strong";
    case Tag::strikethrough: return "strikethrough";
    case Tag::link: return "link";
    case Tag::image: return "image";
  }
  return "?";
}

const char* kind_name(EventKind k) {
  switch (k) {
    case EventKind::start: return "start";
    case EventKind::end: return "end";
    case EventKind::text: return "text";
    case EventKind::code: return "code";
    case EventKind::html: return "html";
    case EventKind::inline_html: return "inline_html";
    case EventKind::footnote_reference: return "footnote_reference";
    case EventKind::soft_break: return "soft_break";
    case EventKind::hard_break: return "hard_break";
    case EventKind::rule: return "rule";
    case EventKind::task_list_marker: return "task_list_marker";
  }
  return "?";
}

// A position at or past the end counts as a boundary. Otherwise the byte must not be a
// continuation byte 10xxxxxx; for example, 0xA9 & 0xC0 == 0x80, so 0xA9 is not a boundary.
bool on_boundary(std::string_view s, std::uint64_t pos) {
  return pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

}  // namespace

// Decodes each multi-byte sequence into a code point, then rejects truncated sequences, overlong
// forms, surrogates and values above U+10FFFF.
bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t need;
    std::uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF fall through to false. 0xC0 and 0xC1 could only
    // begin overlong two-byte forms, and stray continuation bytes are caught here as well.
    if (c >= 0xC2 && c <= 0xDF) { need = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { need = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { need = 3; cp = c & 0x07; }
    else return false;
    // The need continuation bytes at i+1 through i+need must all exist within the string.
    if (i + need >= s.size()) return false;
    for (std::size_t k = 1; k <= need; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (d & 0x3F);
    }
    // E0 80 80 decodes to 0, which is below 0x800, so it is rejected as overlong. ED A0 80 decodes
    // to 0xD800, which is a surrogate and also rejected.
    if ((need == 2 && cp < 0x800) || (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += need + 1;
  }
  return true;
}

// Checks each event in order and returns a message for the first problem only. Later events are
// not examined after that point.
std::string check_event_invariants(std::string_view text, const EventList& events) {
  std::ostringstream err;
  // Character boundaries are checked only when the text is valid UTF-8, because other bytes cannot
  // be grouped into characters.
  const bool utf8 = is_valid_utf8(text);
  // Holds pointers to the start events that are still open. They point into events, which is not
  // modified during the check.
  std::vector<const Event*> open;
  std::uint64_t last_start = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    if (e.start > e.end || e.end > text.size()) {
      err << "event " << i << " range " << e.start << ".." << e.end << " out of bounds";
      return err.str();
    }
    if (utf8 && (!on_boundary(text, e.start) || !on_boundary(text, e.end))) {
      err << "event " << i << " range " << e.start << ".." << e.end << " splits a character";
      return err.str();
    }
    // An end must close the innermost open start. It must have the same tag and exactly the same
    // range as that start.
    if (e.kind == EventKind::end) {
      if (open.empty() || open.back()->tag != e.tag) {
        err << "event " << i << " ends " << tag_name(e.tag) << " which is not open";
        return err.str();
      }
      if (open.back()->start != e.start || open.back()->end != e.end) {
        err << "event " << i << " end range differs from its start";
        return err.str();
      }
      open.pop_back();
      continue;
    }
    // Start positions must never decrease. End events skip this check, so they neither break the
    // order nor move last_start.
    if (e.start < last_start) {
      err << "event " << i << " starts at " << e.start << " before the previous start "
          << last_start;
      return err.str();
    }
    last_start = e.start;
    // A start or leaf event must lie inside the range of its innermost open start.
    if (!open.empty() && (e.start < open.back()->start || e.end > open.back()->end)) {
      err << "event " << i << " (" << kind_name(e.kind) << " " << e.start << ".." << e.end
          << ") lies outside its parent " << tag_name(open.back()->tag) << " "
          << open.back()->start << ".." << open.back()->end;
      return err.str();
    }
    if (e.kind == EventKind::start) open.push_back(&e);
  }
  // Reports only the innermost start that was left unclosed.
  if (!open.empty()) return std::string("unclosed ") + tag_name(open.back()->tag);
  return {};
}

std::string describe_events(std::string_view text, const EventList& events) {
  std::ostringstream out;
  for (const Event& e : events) {
    out << kind_name(e.kind);
    if (e.kind == EventKind::start || e.kind == EventKind::end) out << " " << tag_name(e.tag);
    out << " " << e.start << " " << e.end;
    // The source slice is printed only for a valid range, so the dump still works for lists that
    // fail the checks.
    if (e.end <= text.size() && e.start <= e.end)
      out << " src=\"" << text.substr(e.start, e.end - e.start) << "\"";
    if (!e.text.empty()) out << " text=\"" << e.text << "\"";
    out << "\n";
  }
  return out.str();
}

}  // namespace vorlen::commonmark::testing
