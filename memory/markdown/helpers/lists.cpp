// List items from the parser's list and item events, with the checkbox read from each item's own source.
#include "memory/markdown/helpers/lists.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "memory/markdown/helpers/unicode.hpp"

namespace vorlen::memory::markdown::lists {
namespace {

using commonmark::EventKind;
using commonmark::Tag;

struct ListContext {
  std::optional<std::uint64_t> next_number;
  ListItemKind kind = ListItemKind::Unordered;
};

struct ActiveItem {
  std::optional<std::uint64_t> ordered_number;
  std::optional<std::uint64_t> parent_ordinal;
  std::string text;
  std::uint64_t ordinal = 0;
  std::uint64_t nesting_depth = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  ListItemKind kind = ListItemKind::Unordered;
};

// Where an item's source ends once trailing white space is removed. Items
// close in the order of their ends, and a nested item often ends where its
// parent does, so the last scan is remembered: a scan back from a later end
// that reaches the previous end carries on from where that one stopped, and
// each byte is looked at once.
class TrimmedEnds {
 public:
  explicit TrimmedEnds(std::string_view text) : text_(text) {}

  // Items arrive innermost first, so a nested item that ends where its parent does is measured
  // first. Say the child reaches byte 10 and its last non-space character ends at byte 8: the
  // child records end 10, position 8, exact. The parent, also ending at 10, then jumps to 8 and
  // stops there without rescanning.
  std::uint64_t of(std::uint64_t start, std::uint64_t end) {
    std::uint64_t at = end;
    bool exact = false;  // `at` is where the trailing white space begins, whatever the start
    bool jumped = false;
    while (true) {
      // At most one jump is allowed. A stored position equal to its end that was not exact would
      // otherwise jump back to itself forever.
      if (has_last_ && !jumped && at == last_end_) {
        jumped = true;
        at = last_at_;
        if (last_exact_) {
          exact = true;
          break;
        }
        continue;
      }
      // Reaching this item's start leaves the result inexact: characters before the start were
      // never looked at.
      if (at <= start) break;
      const unicode::Decoded d = unicode::decode_before(text_, at);
      // An undecodable byte stops the scan as if it were text, so it is kept in the source.
      if (!d.valid || !unicode::is_white_space(d.code_point)) {
        exact = true;
        break;
      }
      at -= d.length;
    }
    has_last_ = true;
    last_end_ = end;
    last_at_ = at;
    // At the text's start there is nothing further back to scan, so that position counts as exact
    // too.
    last_exact_ = exact || at == 0;
    // A jump can land before this item's start. The clamp keeps the result inside the item, so an
    // item that is all white space ends where it starts.
    return std::max(at, start);
  }

 private:
  std::string_view text_;
  bool has_last_ = false;
  std::uint64_t last_end_ = 0;
  std::uint64_t last_at_ = 0;  // all white space from here to last_end_
  bool last_exact_ = false;    // and a non-space character, or the text's start, just before
};

bool is_white_space_at(std::string_view text, std::size_t at, std::size_t& length) {
  const unicode::Decoded d = unicode::decode(text, at);
  length = d.length;
  return d.valid && unicode::is_white_space(d.code_point);
}

MarkdownListItem build(std::string_view text, ActiveItem&& active, const LineIndex& lines, TrimmedEnds& ends) {
  MarkdownListItem item;
  item.ordinal = active.ordinal;
  item.parent_ordinal = active.parent_ordinal;
  item.kind = active.kind;
  item.nesting_depth = active.nesting_depth;
  item.ordered_number = active.ordered_number;
  const std::string_view raw = unicode::valid_slice(text, active.start, active.end);

  // The checkbox is read from the item's source, not from the collected text.
  const std::optional<Checkbox> box = checkbox(raw);
  std::string_view plain = unicode::trim(active.text);
  // When the source has a checkbox and the collected text still begins with it, everything up to
  // the first "]" is dropped: "[x] buy milk" gives "buy milk".
  if (box && !plain.empty() && plain.front() == '[') {
    const std::size_t close = plain.find(']');
    if (close != std::string_view::npos) plain = unicode::trim_start(plain.substr(close + 1));
  }
  item.plain_text = std::string(plain);
  if (box) {
    item.checkbox_raw = box->raw;
    item.checkbox_state = box->state;
  }
  // The key is read after the checkbox is removed, so "[ ] blocks: x" gives the key "blocks".
  item.leading_key = leading_key(item.plain_text);
  if (item.leading_key) item.relationship_kind = relationship_kind_from_key(*item.leading_key);
  item.source_line = lines.line_number(active.start);
  set_span(item, lines.source_range(active.start, active.end));
  // An invalid slice is an empty source, which ends where the item starts.
  item.raw_end_byte = raw.empty() ? item.start_byte : ends.of(active.start, active.end);
  return item;
}

}  // namespace

std::optional<Checkbox> checkbox(std::string_view raw) {
  // Only spaces and tabs are skipped as indentation before the marker.
  std::size_t at = 0;
  while (at < raw.size() && (raw[at] == ' ' || raw[at] == '\t')) ++at;
  if (at >= raw.size()) return std::nullopt;
  const char first = raw[at];
  if (first == '-' || first == '+' || first == '*') {
    ++at;
  } else if (first >= '0' && first <= '9') {
    const std::size_t close = raw.find_first_of(").", at);
    if (close == std::string_view::npos) return std::nullopt;
    at = close + 1;
  } else {
    return std::nullopt;
  }
  std::size_t length = 0;
  // A marker must be followed by white space, so "-[x]" has no checkbox.
  if (at >= raw.size() || !is_white_space_at(raw, at, length)) return std::nullopt;
  const std::string_view rest = unicode::trim_start(raw.substr(at));
  if (rest.size() < 3 || rest[0] != '[') return std::nullopt;
  // The box holds exactly one character, which may take several bytes. For "1. [x] done" the
  // marker is "x" at offset 1 and the "]" sits at offset 2.
  const unicode::Decoded marker = unicode::decode(rest, 1);
  const std::size_t close = 1 + marker.length;
  if (close >= rest.size() || rest[close] != ']') return std::nullopt;
  // After the "]" there must be either nothing or white space; "[x]done" is rejected.
  if (close + 1 < rest.size() && !is_white_space_at(rest, close + 1, length)) return std::nullopt;
  Checkbox box;
  box.raw = std::string(rest.substr(1, marker.length));
  // An undecodable marker falls to the default case and is a custom state.
  switch (marker.valid ? marker.code_point : 0xFFFD) {
    case ' ': box.state = CheckboxState::Open; break;
    case 'x':
    case 'X': box.state = CheckboxState::Done; break;
    case '/': box.state = CheckboxState::Skipped; break;
    default: box.state = CheckboxState::Custom; break;
  }
  return box;
}

std::string_view raw_markdown(std::string_view source, const MarkdownListItem& item) {
  return unicode::valid_slice(source, item.start_byte, item.raw_end_byte);
}

std::optional<std::string> leading_key(std::string_view plain_text) {
  // Only the first colon counts. "see also: x" gives no key because the text before it holds a
  // space.
  const std::size_t colon = plain_text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view key = unicode::trim(plain_text.substr(0, colon));
  if (key.empty()) return std::nullopt;
  for (std::size_t at = 0; at < key.size();) {
    const unicode::Decoded d = unicode::decode(key, at);
    if (!d.valid) return std::nullopt;
    if (!(d.code_point == '_' || d.code_point == '-' || unicode::is_alphanumeric(d.code_point))) return std::nullopt;
    at += d.length;
  }
  return std::string(key);
}

std::vector<MarkdownListItem> extract(std::string_view text, std::span<const commonmark::Event> events,
                                      const LineIndex& lines) {
  std::vector<MarkdownListItem> out;
  std::vector<ListContext> lists;
  std::vector<ActiveItem> items;
  // Ordinals start at 1 and are handed out when items start, so they follow start order.
  std::uint64_t next_ordinal = 1;
  TrimmedEnds ends(text);
  for (const commonmark::Event& e : events) {
    switch (e.kind) {
      case EventKind::start:
        if (e.tag == Tag::list) {
          ListContext list;
          if (e.ordered) {
            list.next_number = e.number;
            list.kind = ListItemKind::Ordered;
          }
          lists.push_back(list);
        } else if (e.tag == Tag::item && !lists.empty()) {
          ListContext& list = lists.back();
          ActiveItem item;
          item.ordered_number = list.next_number;
          // The counter stops at the largest value instead of wrapping round to 0.
          if (list.next_number && *list.next_number != std::numeric_limits<std::uint64_t>::max()) ++*list.next_number;
          // The innermost open item is the parent; a top-level item has none.
          if (!items.empty()) item.parent_ordinal = items.back().ordinal;
          // Items of the outermost list have depth 0.
          item.nesting_depth = lists.size() - 1;
          item.kind = list.kind;
          item.start = e.start;
          item.end = e.end;
          item.ordinal = next_ordinal++;
          items.push_back(std::move(item));
        }
        break;
      case EventKind::end:
        if (e.tag == Tag::list) {
          if (!lists.empty()) lists.pop_back();
        } else if (e.tag == Tag::item && !items.empty()) {
          // Items close innermost first, so `out` fills in end order, which is the order
          // TrimmedEnds relies on.
          out.push_back(build(text, std::move(items.back()), lines, ends));
          items.pop_back();
        }
        break;
      case EventKind::text:
      case EventKind::code:
      case EventKind::footnote_reference:
        // Text goes only to the innermost open item, so a parent's plain text leaves out its
        // children's.
        if (!items.empty()) items.back().text.append(e.text);
        break;
      case EventKind::soft_break:
      case EventKind::hard_break:
        if (!items.empty()) items.back().text.push_back('\n');
        break;
      // Other events, task list markers among them, add nothing; the checkbox comes from the
      // source.
      default:
        break;
    }
  }
  // Sorting by ordinal turns end order back into start order, so a parent comes before its
  // children.
  std::sort(out.begin(), out.end(),
            [](const MarkdownListItem& a, const MarkdownListItem& b) { return a.ordinal < b.ordinal; });
  return out;
}

}  // namespace vorlen::memory::markdown::lists
