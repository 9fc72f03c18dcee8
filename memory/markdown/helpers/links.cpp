// Parser links: destination split into target and fragment, display text collected from the inline events.
#include "memory/markdown/helpers/links.hpp"

#include <optional>
#include <string>

#include "memory/markdown/helpers/unicode.hpp"

namespace vorlen::memory::markdown::links {
namespace {

using commonmark::EventKind;
using commonmark::LinkKind;
using commonmark::Tag;

// The link between its start and end events: destination and byte range come from the start event,
// and display grows from the inline events inside.
struct ActiveLink {
  std::string destination;
  std::string display;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  LinkKind kind = LinkKind::inline_link;
};

bool is_scheme_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

// External destinations are kept whole; others split at the first '#': "notes.md#setup" gives
// target "notes.md" and fragment "setup", "notes.md#" gives no fragment, and "#setup" gives an
// empty target with fragment "setup".
MarkdownLink build(std::string_view text, ActiveLink&& active, const LineIndex& lines, std::uint64_t ordinal) {
  MarkdownLink link;
  const bool external = is_external_destination(active.destination);
  if (external) {
    link.target = std::move(active.destination);
  } else {
    const std::size_t hash = active.destination.find('#');
    if (hash == std::string::npos) {
      link.target = std::move(active.destination);
    } else {
      link.target = active.destination.substr(0, hash);
      if (hash + 1 < active.destination.size()) link.heading_fragment = active.destination.substr(hash + 1);
    }
  }
  const bool autolink = active.kind == LinkKind::autolink_url || active.kind == LinkKind::autolink_email;
  link.syntax_kind = autolink || external ? LinkSyntaxKind::ExternalUrl : LinkSyntaxKind::Markdown;
  const std::string_view display = unicode::trim(active.display);
  // Display text stays absent when it trims to nothing, as for an image-only or empty link text.
  if (!display.empty()) link.display_text = std::string(display);
  link.raw_source = std::string(unicode::valid_slice(text, active.start, active.end));
  link.source_line = lines.line_number(active.start);
  set_span(link, lines.source_range(active.start, active.end));
  link.ordinal = ordinal;
  return link;
}

}  // namespace

// Examples: "//host/x" and "mailto:a@b" are external; ":x" is not, since the colon sits at index
// 0; "./a:b" is not, since '/' is not a scheme character.
bool is_external_destination(std::string_view destination) {
  if (destination.size() >= 2 && destination[0] == '/' && destination[1] == '/') return true;
  const std::size_t colon = destination.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!is_scheme_character(destination[i])) return false;
  }
  return true;
}

std::vector<MarkdownLink> extract(std::string_view text, std::span<const commonmark::Event> events,
                                  const LineIndex& lines) {
  std::vector<MarkdownLink> out;
  std::optional<ActiveLink> open;
  for (const commonmark::Event& e : events) {
    switch (e.kind) {
      case EventKind::start:
        if (e.tag == Tag::link) open = ActiveLink{std::string(e.text), {}, e.start, e.end, e.link_kind};
        break;
      case EventKind::end:
        if (e.tag == Tag::link && open) {
          // Ordinals follow the order of end events, starting at 1.
          out.push_back(build(text, std::move(*open), lines, out.size() + 1));
          open.reset();
        }
        break;
      case EventKind::text:
      case EventKind::code:
      case EventKind::footnote_reference:
        // Text, inline code and footnote references add their text to the display; breaks add one
        // space below.
        if (open) open->display.append(e.text);
        break;
      case EventKind::soft_break:
      case EventKind::hard_break:
        if (open) open->display.push_back(' ');
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace vorlen::memory::markdown::links
