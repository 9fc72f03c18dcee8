// Plain text: a raw text from the events, then its lines trimmed, blank ones dropped.
#include "memory/markdown/helpers/text.hpp"

#include "commonmark/parse_events.hpp"
#include "memory/markdown/helpers/unicode.hpp"

namespace vorlen::memory::markdown::text {
namespace {

using commonmark::EventKind;
using commonmark::Tag;

void end_line(std::string& raw) {
  if (!raw.empty() && raw.back() != '\n') raw.push_back('\n');
}

bool ends_line(Tag tag) {
  switch (tag) {
    case Tag::paragraph:
    case Tag::heading:
    case Tag::code_block:
    case Tag::item:
    case Tag::table_head:
    case Tag::table_row:
    // A term is one line of inline content with no paragraph of its own;
    // without a break it would run into the first word of its definition.
    case Tag::definition_list_title:
      return true;
    default:
      return false;
  }
}

std::string lines_of(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  std::size_t from = 0;
  while (from < raw.size()) {
    std::size_t feed = raw.find('\n', from);
    if (feed == std::string_view::npos) feed = raw.size();
    std::string_view line = raw.substr(from, feed - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = unicode::trim(line);
    if (!line.empty()) {
      out.append(line);
      out.push_back('\n');
    }
    from = feed + 1;
  }
  // Every kept line is trimmed and non-empty, so trimming the whole removes the last line feed only.
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace

std::string plain_text(std::span<const commonmark::Event> events) {
  std::string raw;
  for (const commonmark::Event& e : events) {
    switch (e.kind) {
      case EventKind::text:
      case EventKind::code:
      case EventKind::footnote_reference:
        raw.append(e.text);
        break;
      case EventKind::end:
        if (ends_line(e.tag)) end_line(raw);
        break;
      case EventKind::soft_break:
      case EventKind::hard_break:
      case EventKind::rule:
        end_line(raw);
        break;
      case EventKind::task_list_marker:
        raw.append(e.checked ? "[x] " : "[ ] ");
        break;
      default:
        break;
    }
  }
  return lines_of(raw);
}

std::string plain_text(std::string_view markdown) {
  const commonmark::EventList events = commonmark::parse_events(markdown);
  return plain_text(events.events());
}

}  // namespace vorlen::memory::markdown::text
