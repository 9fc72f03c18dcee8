// The inline pass: a delimiter stack and a bracket stack over one leaf's content, as CommonMark describes them.
#include "commonmark/helpers/inline_parser.hpp"

#include <algorithm>
#include <array>

#include "commonmark/helpers/chars.hpp"
#include "commonmark/helpers/labels.hpp"

namespace vorlen::commonmark::helpers {
namespace {

// Marks every byte that ends a plain text run in parse_plain_text and has its own case in parse's
// switch. Anything else is copied as literal text in bulk. The footnote label check also uses it
// to turn away labels that hold markup.
bool is_special(char c) {
  switch (c) {
    case '\n': case '\\': case '`': case '&': case '<': case '*': case '_': case '~':
    case '[': case ']': case '!':
      return true;
    default:
      return false;
  }
}

// The whitespace allowed around a link destination and title; it also disqualifies a footnote
// label.
bool is_inline_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns the first index at or after `pos` that is not inline whitespace, or s.size() when only
// whitespace remains.
std::size_t skip_whitespace(std::string_view s, std::size_t pos) {
  while (pos < s.size() && is_inline_whitespace(s[pos])) ++pos;
  return pos;
}

}  // namespace

// ---- InlineSource ----

void InlineSource::clear() {
  content_.clear();
  segments_.clear();
}

// Extends the last segment instead of adding one when it maps byte for byte and the new text
// follows it directly in both source and content. For example, append("ab", 10) then append("cd",
// 12) gives one segment with content 0..4 and source 10..14.
void InlineSource::append(std::string_view text, std::uint64_t start) {
  // Empty text adds no segment, so no zero-length text segment is ever stored.
  if (text.empty()) return;
  if (!segments_.empty()) {
    Segment& last = segments_.back();
    if (last.content_length == last.source_length &&
        last.source_start + last.source_length == start &&
        last.content_start + last.content_length == content_.size()) {
      last.content_length += text.size();
      last.source_length += text.size();
      content_.append(text);
      return;
    }
  }
  // A new segment begins wherever the source jumps, such as past a stripped line prefix, so
  // offsets on either side map to their own source positions.
  segments_.push_back({content_.size(), start, text.size(), text.size()});
  content_.append(text);
}

void InlineSource::append_line_break(std::uint64_t start, std::uint64_t end) {
  // One content byte stands for end - start source bytes, for example 2 for "\r\n". When the
  // lengths differ, map_start and map_end treat the segment as a whole.
  segments_.push_back({content_.size(), start, 1, end - start});
  content_.push_back('\n');
}

void InlineSource::truncate(std::size_t length) {
  // Asking to keep at least the current length leaves everything unchanged.
  if (length >= content_.size()) return;
  content_.resize(length);
  while (!segments_.empty() && segments_.back().content_start >= length) segments_.pop_back();
  if (!segments_.empty()) {
    Segment& last = segments_.back();
    // content_start < length here, so `keep` is at least 1.
    std::size_t keep = length - last.content_start;
    // A line break segment has content length 1, so it is never cut. Only byte-for-byte segments
    // are shortened, which is why the source length can be set to `keep` as well.
    if (keep < last.content_length) {
      last.content_length = keep;
      last.source_length = keep;
    }
  }
}

const InlineSource::Segment* InlineSource::find(std::size_t offset) const {
  if (segments_.empty()) return nullptr;
  // Finds the last segment whose content_start is at or before `offset`. An offset before the
  // first segment falls back to the first segment, and one past the end falls back to the last.
  auto it = std::upper_bound(segments_.begin(), segments_.end(), offset,
                             [](std::size_t o, const Segment& s) { return o < s.content_start; });
  if (it == segments_.begin()) return &segments_.front();
  return &*(it - 1);
}

std::uint64_t InlineSource::map_start(std::size_t offset) const {
  const Segment* s = find(offset);
  if (!s) return 0;
  // std::min keeps `within` at 0 rather than underflowing when `offset` lies before the found
  // segment.
  std::size_t within = offset - std::min(offset, s->content_start);
  // An offset past the segment's content maps to the source end, so the content end maps to the
  // source end.
  if (within >= s->content_length) return s->source_start + s->source_length;
  // A line break segment maps any offset inside it to its first source byte.
  if (s->content_length != s->source_length) return s->source_start;
  // For example, with a segment at content 4 and source 20, offset 6 maps to source 22.
  return s->source_start + within;
}

std::uint64_t InlineSource::map_end(std::size_t offset) const {
  // An end offset of 0 has no byte before it, so the span collapses to the mapped start.
  if (offset == 0) return map_start(0);
  // `offset` is exclusive, so the byte that ends the span is offset - 1. For example, content 0..5
  // taken from source 100 maps end offset 5 through find(4) to 105.
  const Segment* s = find(offset - 1);
  if (!s) return 0;
  // A span ending in a line feed covers the whole line ending, such as both bytes of "\r\n".
  if (s->content_length != s->source_length) return s->source_start + s->source_length;
  std::size_t within = offset - std::min(offset, s->content_start);
  return s->source_start + std::min<std::uint64_t>(within, s->source_length);
}

// ---- node helpers ----

std::size_t InlineParser::store(std::string_view s) {
  // Nodes keep an offset and length into scratch_ rather than a view, because later appends may
  // reallocate the string.
  std::size_t offset = scratch_.size();
  scratch_.append(s);
  return offset;
}

// Returns an index, not a reference, since push_back may move nodes_. The node is not linked into
// any list until append_root, append_child or insert_after is called.
std::uint32_t InlineParser::new_node(NodeType type, std::size_t start, std::size_t end) {
  Node n;
  n.type = type;
  n.start = start;
  n.end = end;
  nodes_.push_back(n);
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

// Always makes a new root node and never merges. Delimiter runs, brackets and unmatched backtick
// runs use it, because emphasis, links or reference lookups later trim, move or detach exactly
// that node.
std::uint32_t InlineParser::add_text(std::size_t start, std::size_t end, std::string_view text) {
  std::uint32_t n = new_node(NodeType::text, start, end);
  nodes_[n].text_offset = store(text);
  nodes_[n].text_length = text.size();
  append_root(n);
  return n;
}

void InlineParser::add_plain_text(std::size_t start, std::size_t end, std::string_view text) {
  // Literal text that no delimiter or bracket refers to continues the previous such node when
  // the two touch in the source as well, as their text events would be joined anyway; a line
  // of unmatched `]` or `!` then costs one node instead of one per character.
  if (plain_last_ != kNone && plain_last_ == root_last_) {
    Node& previous = nodes_[plain_last_];
    // Besides touching in content, the previous text must still end scratch_, so appending extends
    // it. The source positions must also agree at the joint, so text across a source gap, such as
    // a stripped line prefix, starts a new node.
    if (previous.end == start && previous.text_offset + previous.text_length == scratch_.size() &&
        in_->map_end(start) == in_->map_start(start)) {
      scratch_.append(text);
      previous.text_length += text.size();
      previous.end = end;
      return;
    }
  }
  // The new node becomes the target for the next merge.
  plain_last_ = add_text(start, end, text);
}

// Appends at the end of the top-level list; parent stays kNone for root nodes.
void InlineParser::append_root(std::uint32_t node) {
  nodes_[node].parent = kNone;
  nodes_[node].prev = root_last_;
  nodes_[node].next = kNone;
  if (root_last_ != kNone) nodes_[root_last_].next = node; else root_first_ = node;
  root_last_ = node;
}

// Unlinks a node from its parent's child list or from the root list, patching first and last as
// needed. The node stays in nodes_ but emit can no longer reach it.
void InlineParser::detach(std::uint32_t node) {
  Node& n = nodes_[node];
  std::uint32_t* first = n.parent == kNone ? &root_first_ : &nodes_[n.parent].first_child;
  std::uint32_t* last = n.parent == kNone ? &root_last_ : &nodes_[n.parent].last_child;
  if (n.prev != kNone) nodes_[n.prev].next = n.next; else *first = n.next;
  if (n.next != kNone) nodes_[n.next].prev = n.prev; else *last = n.prev;
  n.prev = n.next = kNone;
  n.parent = kNone;
}

// Links `node` right after `at` under the same parent, updating that parent's last child (or
// root_last_) when `at` was last.
void InlineParser::insert_after(std::uint32_t at, std::uint32_t node) {
  Node& a = nodes_[at];
  std::uint32_t* last = a.parent == kNone ? &root_last_ : &nodes_[a.parent].last_child;
  Node& n = nodes_[node];
  n.parent = a.parent;
  n.prev = at;
  n.next = a.next;
  if (a.next != kNone) nodes_[a.next].prev = node; else *last = node;
  nodes_[at].next = node;
}

// Appends `node` as the last child of `parent`. The node must already be detached, since its old
// neighbours are not patched.
void InlineParser::append_child(std::uint32_t parent, std::uint32_t node) {
  Node& p = nodes_[parent];
  Node& n = nodes_[node];
  n.parent = parent;
  n.prev = p.last_child;
  n.next = kNone;
  if (p.last_child != kNone) nodes_[p.last_child].next = node; else p.first_child = node;
  nodes_[parent].last_child = node;
}

// ---- parsing ----

void InlineParser::parse(const InlineSource& in, std::size_t begin, EventSink& sink) {
  // All state is reset per call, so one parser can run over many leaves. The references and
  // footnotes come from tree_, filled by the block pass.
  in_ = &in;
  s_ = in.content();
  pos_ = begin;
  nodes_.clear();
  root_first_ = root_last_ = kNone;
  plain_last_ = kNone;
  delimiters_.clear();
  last_delimiter_ = kNone;
  brackets_.clear();
  last_bracket_ = kNone;
  scratch_.clear();
  backtick_runs_indexed_ = false;
  backtick_runs_.clear();
  // The HTML scan memo carries state only between scans within this one parse.
  html_memo_ = HtmlScanMemo{};

  // Every handler advances pos_ by at least one byte, so the loop ends.
  while (pos_ < s_.size()) {
    char c = s_[pos_];
    switch (c) {
      case '\n': parse_newline(); break;
      case '`': parse_backticks(); break;
      case '\\': parse_backslash(); break;
      case '&': parse_entity(); break;
      case '<': parse_angle(); break;
      case '*': case '_': case '~': parse_delimiters(c); break;
      case '[': parse_open_bracket(false); break;
      case '!':
        // '!' opens an image only when '[' follows directly; otherwise it is literal text.
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '[') {
          parse_open_bracket(true);
        } else {
          add_plain_text(pos_, pos_ + 1, "!");
          ++pos_;
        }
        break;
      case ']': parse_close_bracket(); break;
      default: parse_plain_text(); break;
    }
  }
  // Resolves the delimiters that no link bracket claimed, down to the bottom of the stack, before
  // the tree is turned into events.
  process_emphasis(kNone);
  emit(in, sink);
}

void InlineParser::parse_plain_text() {
  std::size_t start = pos_;
  std::size_t end = start;
  while (end < s_.size() && !is_special(s_[end])) ++end;
  pos_ = end;
  std::size_t text_end = end;
  // Spaces and tabs before a line feed are left out of the text; parse_newline covers them with
  // the break node. For example, in "foo  \nbar" the text is "foo" and the hard break spans 3..6.
  if (end < s_.size() && s_[end] == '\n') {
    while (text_end > start && (s_[text_end - 1] == ' ' || s_[text_end - 1] == '\t')) --text_end;
  }
  if (text_end > start) add_plain_text(start, text_end, s_.substr(start, text_end - start));
}

void InlineParser::parse_newline() {
  std::size_t nl = pos_;
  std::size_t ws = nl;
  while (ws > 0 && (s_[ws - 1] == ' ' || s_[ws - 1] == '\t')) --ws;
  // Only two or more spaces make a hard break; tabs do not.
  bool hard = nl >= 2 && s_[nl - 1] == ' ' && s_[nl - 2] == ' ';
  // Trailing whitespace may already belong to a text node that ends at `ws` at the latest.
  if (root_last_ != kNone && nodes_[root_last_].end > ws) ws = nodes_[root_last_].end;
  std::uint32_t n = new_node(hard ? NodeType::hard_break : NodeType::soft_break, ws, nl + 1);
  append_root(n);
  // Leading spaces and tabs of the next line are skipped, so they never become text.
  pos_ = nl + 1;
  while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
}

void InlineParser::parse_backslash() {
  std::size_t start = pos_;
  // A backslash at the end of a line is a hard break covering both bytes, and the next line's
  // indentation is skipped as in parse_newline.
  if (start + 1 < s_.size() && s_[start + 1] == '\n') {
    std::uint32_t n = new_node(NodeType::hard_break, start, start + 2);
    append_root(n);
    pos_ = start + 2;
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    return;
  }
  // An escaped ASCII punctuation byte becomes literal text spanning both source bytes. It goes
  // through add_plain_text, so "\*" can never act as a delimiter.
  if (start + 1 < s_.size() && is_ascii_punctuation(s_[start + 1])) {
    add_plain_text(start, start + 2, s_.substr(start + 1, 1));
    pos_ = start + 2;
    return;
  }
  // Before any other byte, the backslash itself is literal.
  add_plain_text(start, start + 1, "\\");
  pos_ = start + 1;
}

void InlineParser::parse_entity() {
  std::string decoded;
  // scan_entity returns the bytes consumed and fills `decoded`; 0 means no entity starts here, and
  // then the '&' is literal.
  std::size_t length = scan_entity(s_, pos_, decoded);
  if (length == 0) {
    add_plain_text(pos_, pos_ + 1, "&");
    ++pos_;
    return;
  }
  add_plain_text(pos_, pos_ + length, decoded);
  pos_ += length;
}

bool InlineParser::run_before(const BacktickRun& a, const BacktickRun& b) {
  // Sorts by length, then offset, so runs of one length sit together in ascending offset order,
  // ready for binary search.
  return a.length != b.length ? a.length < b.length : a.offset < b.offset;
}

void InlineParser::parse_backticks() {
  std::size_t start = pos_;
  std::size_t after_open = start;
  while (after_open < s_.size() && s_[after_open] == '`') ++after_open;
  std::size_t count = after_open - start;
  // pos_ moves past the whole opening run, so an unmatched run is never rescanned as a shorter
  // one.
  pos_ = after_open;
  // The index is built once, from the first opener onward. Later openers always start after that,
  // and a closer must start after its opener, so runs before it are never needed.
  if (!backtick_runs_indexed_) {
    backtick_runs_indexed_ = true;
    for (std::size_t i = start; i < s_.size();) {
      const std::size_t run_start = s_.find('`', i);
      if (run_start == std::string_view::npos) break;
      std::size_t run_end = run_start;
      while (run_end < s_.size() && s_[run_end] == '`') ++run_end;
      backtick_runs_.push_back({run_end - run_start, run_start});
      i = run_end;
    }
    std::sort(backtick_runs_.begin(), backtick_runs_.end(), run_before);
  }
  // The first run of the same length that starts after this one closes it.
  const auto closer =
      std::upper_bound(backtick_runs_.begin(), backtick_runs_.end(), BacktickRun{count, start}, run_before);
  const std::size_t close_start =
      closer != backtick_runs_.end() && closer->length == count ? closer->offset : npos;
  if (close_start == npos) {
    // add_text is used rather than add_plain_text, so the literal run is never merged.
    add_text(start, after_open, s_.substr(start, count));
    return;
  }
  std::string content(s_.substr(after_open, close_start - after_open));
  // Line feeds inside a code span become spaces.
  for (char& ch : content)
    if (ch == '\n') ch = ' ';
  // One space is stripped from each end only when both ends have one and the content is not all
  // spaces. " `a` " becomes "`a`", while "  " stays as it is.
  if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ' &&
      content.find_first_not_of(' ') != std::string::npos) {
    content = content.substr(1, content.size() - 2);
  }
  std::uint32_t n = new_node(NodeType::code, start, close_start + count);
  nodes_[n].text_offset = store(content);
  nodes_[n].text_length = content.size();
  append_root(n);
  pos_ = close_start + count;
}

void InlineParser::parse_angle() {
  std::size_t start = pos_;
  // The URI form is tried before the email form. A nonzero length includes both angle brackets,
  // which is why `raw` drops one byte at each end.
  std::size_t length = scan_autolink_uri(s_, start);
  LinkKind kind = LinkKind::autolink_url;
  if (length == 0) {
    length = scan_autolink_email(s_, start);
    kind = LinkKind::autolink_email;
  }
  if (length > 0) {
    std::string_view raw = s_.substr(start + 1, length - 2);
    std::string decoded;
    std::size_t i = 0;
    // Entities inside the autolink are decoded into the destination; all other bytes are copied as
    // they are.
    while (i < raw.size()) {
      if (raw[i] == '&') {
        std::size_t l = scan_entity(raw, i, decoded);
        if (l > 0) {
          i += l;
          continue;
        }
      }
      decoded.push_back(raw[i]);
      ++i;
    }
    std::uint32_t link = new_node(NodeType::link, start, start + length);
    nodes_[link].link_kind = kind;
    nodes_[link].text_offset = store(decoded);
    nodes_[link].text_length = decoded.size();
    append_root(link);
    std::uint32_t text = new_node(NodeType::text, start + 1, start + length - 1);
    // The child text shares the link's stored bytes, so the visible text is the decoded
    // destination.
    nodes_[text].text_offset = nodes_[link].text_offset;
    nodes_[text].text_length = decoded.size();
    append_child(link, text);
    pos_ = start + length;
    return;
  }
  // With no autolink here, raw HTML is tried next; if that fails too, the '<' is literal.
  length = scan_inline_html(s_, start, html_memo_);
  if (length > 0) {
    std::uint32_t n = new_node(NodeType::html, start, start + length);
    nodes_[n].text_offset = store(s_.substr(start, length));
    nodes_[n].text_length = length;
    append_root(n);
    pos_ = start + length;
    return;
  }
  add_plain_text(start, start + 1, "<");
  pos_ = start + 1;
}

void InlineParser::parse_delimiters(char c) {
  std::size_t start = pos_;
  std::size_t end = start;
  while (end < s_.size() && s_[end] == c) ++end;
  std::size_t count = end - start;
  pos_ = end;
  // The run always becomes a text node first. A match later trims bytes off its ends, and whatever
  // stays unmatched is shown as literal text.
  std::uint32_t node = add_text(start, end, s_.substr(start, count));
  // A '~' run longer than two is never a delimiter.
  if (c == '~' && count > 2) return;

  char32_t before = decode_utf8_before(s_, start);
  std::size_t after_length = 0;
  // The end of the content counts as a line feed, that is, as whitespace.
  char32_t after = end < s_.size() ? decode_utf8(s_, end, &after_length) : U'\n';
  bool before_ws = is_unicode_whitespace(before);
  bool after_ws = is_unicode_whitespace(after);
  bool before_punct = is_unicode_punctuation(before);
  bool after_punct = is_unicode_punctuation(after);
  // These are the left-flanking and right-flanking tests on the code points on either side of the
  // run.
  bool left = !after_ws && (!after_punct || before_ws || before_punct);
  bool right = !before_ws && (!before_punct || after_ws || after_punct);
  bool can_open, can_close;
  // '_' is stricter inside words. In "snake_case_word" each '_' is flanked on both sides by
  // letters, so it is both left- and right-flanking and therefore can neither open nor close; it
  // stays text. A '*' in the same place could do both.
  if (c == '_') {
    can_open = left && (!right || before_punct);
    can_close = right && (!left || after_punct);
  } else {
    can_open = left;
    can_close = right;
  }
  // A run that can neither open nor close never enters the delimiter list.
  if (!can_open && !can_close) return;
  // count shrinks as matches use the run up; `original` keeps the first length for the rule of
  // three.
  Delimiter d{node, c, count, count, can_open, can_close};
  d.prev = last_delimiter_;
  delimiters_.push_back(d);
  std::uint32_t index = static_cast<std::uint32_t>(delimiters_.size() - 1);
  if (last_delimiter_ != kNone) delimiters_[last_delimiter_].next = index;
  last_delimiter_ = index;
}

void InlineParser::parse_open_bracket(bool image) {
  std::size_t start = pos_;
  std::size_t length = image ? 2 : 1;
  std::uint32_t node = add_text(start, start + length, image ? "![" : "[");
  pos_ = start + length;
  // An earlier bracket that has another '[' opened inside it can no longer use its own text as a
  // shortcut or collapsed label.
  if (last_bracket_ != kNone) brackets_[last_bracket_].bracket_after = true;
  // Records the offset after the '[' and the delimiter that was last at this point, which becomes
  // the stack bottom for emphasis inside the link.
  Bracket b{node, pos_, last_delimiter_, last_bracket_, image};
  brackets_.push_back(b);
  last_bracket_ = static_cast<std::uint32_t>(brackets_.size() - 1);
}

// Unlinks the delimiter from the list and moves last_delimiter_ back if needed. Its vector entry
// and text node are left alone.
void InlineParser::remove_delimiter(std::uint32_t d) {
  Delimiter& x = delimiters_[d];
  if (x.next != kNone) delimiters_[x.next].prev = x.prev;
  if (x.prev != kNone) delimiters_[x.prev].next = x.next;
  if (d == last_delimiter_) last_delimiter_ = x.prev;
  x.prev = x.next = kNone;
}

void InlineParser::parse_close_bracket() {
  std::size_t close = pos_;
  pos_ = close + 1;
  std::size_t after = pos_;
  // A ']' with no opener is literal.
  if (last_bracket_ == kNone) {
    add_plain_text(close, close + 1, "]");
    return;
  }
  std::uint32_t bi = last_bracket_;
  Bracket opener = brackets_[bi];
  // An opener deactivated by an earlier link is popped, and this ']' is literal.
  if (!opener.active) {
    last_bracket_ = opener.prev;
    add_plain_text(close, close + 1, "]");
    return;
  }

  bool matched = false;
  LinkKind kind = LinkKind::inline_link;
  std::string destination;
  std::string title;
  std::size_t end = after;

  // An inline link: `(destination "title")`.
  if (after < s_.size() && s_[after] == '(') {
    // An inline link's destination may be empty: "[a]()" matches with no destination.
    std::size_t i = skip_whitespace(s_, after + 1);
    std::string_view raw_dest;
    std::size_t dest_end = i;
    bool ok = true;
    if (i < s_.size() && s_[i] != ')') {
      dest_end = scan_link_destination(s_, i, &raw_dest);
      ok = dest_end != npos;
    }
    if (ok) {
      std::size_t t = skip_whitespace(s_, dest_end);
      std::string_view raw_title;
      bool has_title = false;
      std::size_t title_end = t;
      // A title needs at least one whitespace byte before it. A failed title scan falls back to
      // `t`, and the ')' test then decides.
      if (t > dest_end && t < s_.size() && (s_[t] == '"' || s_[t] == '\'' || s_[t] == '(')) {
        title_end = scan_link_title(s_, t, &raw_title);
        if (title_end == npos) {
          title_end = t;
        } else {
          has_title = true;
        }
      }
      std::size_t k = skip_whitespace(s_, has_title ? title_end : t);
      // Without a closing ')' this is not an inline link, and the reference forms are tried on the
      // same text.
      if (k < s_.size() && s_[k] == ')') {
        append_unescaped(destination, raw_dest);
        if (has_title) append_unescaped(title, raw_title);
        matched = true;
        kind = LinkKind::inline_link;
        end = k + 1;
      }
    }
  }

  // A reference: `[label]`, `[]` or nothing.
  if (!matched) {
    std::string_view label;
    bool found_label = false;
    std::size_t label_end = after;
    // A following "[label]" is read first, whether or not it holds anything.
    if (after < s_.size() && s_[after] == '[') {
      std::size_t e = scan_link_label(s_, after, false);
      if (e != npos) {
        found_label = true;
        label = s_.substr(after + 1, e - after - 2);
        label_end = e;
      }
    }
    // A non-empty label makes a full reference. Otherwise the bracket's own text is the label,
    // either collapsed "[]" or shortcut with nothing following, but only when no '[' was opened
    // inside it.
    if (found_label && !label.empty()) {
      kind = LinkKind::reference_full;
    } else if (!opener.bracket_after) {
      kind = found_label ? LinkKind::reference_collapsed : LinkKind::reference_shortcut;
      label = s_.substr(opener.position, close - opener.position);
      // For a shortcut the link ends just after ']', so whatever follows, even a failed "[...", is
      // parsed afterwards.
      if (!found_label) label_end = after;
      found_label = true;
    }
    // Labels longer than 4000 bytes are never looked up. Lookups use the normalized label, so case
    // and whitespace differences still match.
    if (found_label && label.size() <= 4000) {
      if (const ReferenceDefinition* def = tree_.references.find(normalize_label(label))) {
        destination = def->destination;
        title = def->title;
        matched = true;
        end = label_end;
      }
    }
  }

  if (!matched) {
    // A footnote reference: `[^label]` with a definition.
    std::string_view raw = s_.substr(opener.position, close - opener.position);
    // A footnote reference is "[^label]" whose label has no special bytes, whitespace or further
    // '^'. For example, "[^1]" looks up normalize_label("1"). Because special bytes are excluded,
    // the label's nodes carry no delimiter or bracket.
    bool plain = raw.size() > 1 && raw[0] == '^';
    for (std::size_t i = 1; plain && i < raw.size(); ++i)
      if (is_special(raw[i]) || is_inline_whitespace(raw[i]) || raw[i] == '^') plain = false;
    if (plain && tree_.footnotes.count(normalize_label(raw.substr(1))) != 0) {
      std::uint32_t opener_node = opener.node;
      while (nodes_[opener_node].next != kNone) detach(nodes_[opener_node].next);
      // For "![^1]" the '!' stays as literal text: the opener node is trimmed to its first byte,
      // and the reference starts after it.
      std::size_t ref_start = nodes_[opener_node].start + (opener.image ? 1 : 0);
      if (opener.image) {
        nodes_[opener_node].end = nodes_[opener_node].start + 1;
        nodes_[opener_node].text_length = 1;
      } else {
        detach(opener_node);
      }
      // The reference runs to just after ']'.
      std::uint32_t ref = new_node(NodeType::footnote_reference, ref_start, after);
      nodes_[ref].text_offset = store(raw.substr(1));
      nodes_[ref].text_length = raw.size() - 1;
      append_root(ref);
      last_bracket_ = opener.prev;
      return;
    }
    // No form matched. The opener is popped, its '[' stays literal text, and the ']' is added as
    // text.
    last_bracket_ = opener.prev;
    pos_ = after;
    add_plain_text(close, close + 1, "]");
    return;
  }

  // The link spans from its '[' or "![" to the end of its destination, title or label. The
  // destination is stored in the text fields and the title in the title fields.
  std::uint32_t link = new_node(opener.image ? NodeType::image : NodeType::link,
                                nodes_[opener.node].start, end);
  nodes_[link].link_kind = kind;
  nodes_[link].text_offset = store(destination);
  nodes_[link].text_length = destination.size();
  nodes_[link].title_offset = store(title);
  nodes_[link].title_length = title.size();
  // The link goes right after the opener. Every root node after it, which is the link text, then
  // moves inside it.
  insert_after(opener.node, link);
  while (nodes_[link].next != kNone) {
    std::uint32_t child = nodes_[link].next;
    detach(child);
    append_child(link, child);
  }
  detach(opener.node);
  // Emphasis inside the link text is resolved now, bounded by the delimiter that was last before
  // the '['. Delimiters inside therefore never pair with ones outside.
  process_emphasis(opener.previous_delimiter);
  last_bracket_ = opener.prev;
  pos_ = end;
  // Links cannot contain links, so earlier link openers (but not image openers) are deactivated.
  // The walk stops at the first one already inactive, because those below it are inactive too.
  if (!opener.image) {
    for (std::uint32_t b = last_bracket_; b != kNone; b = brackets_[b].prev) {
      if (!brackets_[b].image) {
        if (!brackets_[b].active) break;
        brackets_[b].active = false;
      }
    }
  }
}

void InlineParser::process_emphasis(std::uint32_t stack_bottom) {
  // openers_bottom[char][kind]: for * and _, kind is length % 3 plus 3 when the closer can
  // open; for ~ it is the run length (strikethrough needs equal lengths).
  std::array<std::array<std::uint32_t, 6>, 3> openers_bottom;
  // Every bottom starts at stack_bottom, so openers are searched only above the stack bottom at
  // first.
  for (auto& row : openers_bottom) row.fill(stack_bottom);
  auto char_index = [](char c) { return c == '*' ? 0 : c == '_' ? 1 : 2; };
  auto kind_index = [&](const Delimiter& d) -> std::size_t {
    if (d.ch == '~') return d.original;
    return d.original % 3 + (d.can_open ? 3 : 0);
  };

  // Walks back from the tail to the first delimiter above stack_bottom. When nothing was added
  // after stack_bottom, the walk stops on stack_bottom itself, and the next line steps past it to
  // kNone.
  std::uint32_t closer = last_delimiter_;
  while (closer != kNone && delimiters_[closer].prev != stack_bottom)
    closer = delimiters_[closer].prev;
  if (closer != kNone && closer == stack_bottom) closer = delimiters_[closer].next;

  while (closer != kNone) {
    Delimiter& c = delimiters_[closer];
    // A delimiter that cannot close is skipped here; it can still serve as an opener for a later
    // closer.
    if (!c.can_close) {
      closer = c.next;
      continue;
    }
    std::uint32_t& bottom = openers_bottom[char_index(c.ch)][kind_index(c)];
    std::uint32_t opener = c.prev;
    bool found = false;
    // Searches backwards for an opener of the same character, stopping at the stack bottom and at
    // this closer kind's recorded bottom.
    while (opener != kNone && opener != stack_bottom && opener != bottom) {
      const Delimiter& o = delimiters_[opener];
      if (o.can_open && o.ch == c.ch) {
        bool odd_match = false;
        if (c.ch == '~') {
          odd_match = o.count != c.count;
        } else {
          // This is the rule of three. An opener "**" and a closer "*", where one side can both
          // open and close, sum to 3 and do not match. A "***" and "***" pair is allowed because
          // both lengths are multiples of 3.
          odd_match = (c.can_open || o.can_close) && (o.original + c.original) % 3 == 0 &&
                      !(o.original % 3 == 0 && c.original % 3 == 0);
        }
        if (!odd_match) {
          found = true;
          break;
        }
      }
      opener = o.prev;
    }
    std::uint32_t old_closer = closer;
    if (found) {
      // insert_emphasis returns the next closer to look at, which is the same one while it still
      // has bytes left.
      closer = insert_emphasis(opener, closer);
    } else {
      closer = c.next;
      // No opener was found. Later closers of this kind need not search at or below this point
      // again, which keeps the pass from going quadratic.
      bottom = delimiters_[old_closer].prev;
      // A closer that can also open stays as a possible opener; otherwise it is dropped.
      if (!delimiters_[old_closer].can_open) remove_delimiter(old_closer);
    }
  }
  while (last_delimiter_ != kNone && last_delimiter_ != stack_bottom) remove_delimiter(last_delimiter_);
}

std::uint32_t InlineParser::insert_emphasis(std::uint32_t opener, std::uint32_t closer) {
  Delimiter& o = delimiters_[opener];
  Delimiter& c = delimiters_[closer];
  std::size_t use;
  NodeType type;
  if (c.ch == '~') {
    use = c.count;
    type = NodeType::strikethrough;
  } else {
    // For example, "***a***" first uses 2 for a strong node. The same closer then matches again
    // with 1 left on each side, so the emphasis wraps the strong node.
    use = (c.count >= 2 && o.count >= 2) ? 2 : 1;
    type = use == 2 ? NodeType::strong : NodeType::emphasis;
  }
  std::uint32_t opener_node = o.node;
  std::uint32_t closer_node = c.node;
  o.count -= use;
  c.count -= use;
  // A run holds one repeated character, so shortening text_length alone gives the right text. This
  // holds even for the closer, whose consumed bytes are at the front.
  nodes_[opener_node].end -= use;
  nodes_[opener_node].text_length -= use;
  std::size_t emph_start = nodes_[opener_node].end;
  std::size_t emph_end = nodes_[closer_node].start + use;
  nodes_[closer_node].start += use;
  nodes_[closer_node].text_length -= use;

  // Delimiters between opener and closer are dropped: they can no longer pair across the new node.
  for (std::uint32_t d = c.prev; d != kNone && d != opener;) {
    std::uint32_t prev = delimiters_[d].prev;
    remove_delimiter(d);
    d = prev;
  }

  std::uint32_t emph = new_node(type, emph_start, emph_end);
  // new_node may grow nodes_, so nodes are re-read by index from here on.
  std::uint32_t child = nodes_[opener_node].next;
  // The nodes strictly between the opener run and the closer run become the emphasis content.
  while (child != kNone && child != closer_node) {
    std::uint32_t next = nodes_[child].next;
    detach(child);
    append_child(emph, child);
    child = next;
  }
  // The node goes after the opener's text, so any remaining opener bytes sit outside it.
  insert_after(opener_node, emph);

  // A run that is used up leaves the tree and the delimiter list.
  if (delimiters_[opener].count == 0) {
    detach(opener_node);
    remove_delimiter(opener);
  }
  if (delimiters_[closer].count == 0) {
    std::uint32_t next = delimiters_[closer].next;
    detach(closer_node);
    remove_delimiter(closer);
    // The closer is gone, so the next delimiter is examined next.
    return next;
  }
  return closer;
}

void InlineParser::emit(const InlineSource& in, EventSink& sink) {
  struct Frame {
    std::uint32_t node;
    bool exiting;
  };
  std::vector<Frame> stack;
  // Root nodes are pushed last to first, so the first one is popped first. This is a pre-order
  // walk without recursion.
  for (std::uint32_t n = root_last_; n != kNone; n = nodes_[n].prev) stack.push_back({n, false});
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    const Node& n = nodes_[f.node];
    std::uint64_t start = in.map_start(n.start);
    // The end is never before the start.
    std::uint64_t end = std::max(start, in.map_end(n.end));
    // scratch_ no longer grows during emit, so these views stay valid.
    std::string_view text(scratch_.data() + n.text_offset, n.text_length);
    Event e;
    e.start = start;
    e.end = end;
    Tag tag = Tag::emphasis;
    switch (n.type) {
      case NodeType::text:
        // Text nodes left empty are not emitted.
        if (n.text_length > 0) sink.text(text, start, end);
        continue;
      case NodeType::soft_break:
        e.kind = EventKind::soft_break;
        sink.push(e);
        continue;
      case NodeType::hard_break:
        e.kind = EventKind::hard_break;
        sink.push(e);
        continue;
      case NodeType::code:
        e.kind = EventKind::code;
        sink.push(e, text);
        continue;
      case NodeType::html:
        e.kind = EventKind::inline_html;
        sink.push(e, text);
        continue;
      case NodeType::footnote_reference:
        e.kind = EventKind::footnote_reference;
        sink.push(e, text);
        continue;
      case NodeType::emphasis: tag = Tag::emphasis; break;
      case NodeType::strong: tag = Tag::strong; break;
      case NodeType::strikethrough: tag = Tag::strikethrough; break;
      case NodeType::link: tag = Tag::link; break;
      case NodeType::image: tag = Tag::image; break;
    }
    // Each container node is visited twice: first for its start event, then, from the frame pushed
    // below, for its end event.
    e.kind = f.exiting ? EventKind::end : EventKind::start;
    e.tag = tag;
    e.link_kind = n.link_kind;
    // Link and image events carry the destination and title; other containers pass neither.
    std::string_view title(scratch_.data() + n.title_offset, n.title_length);
    if (tag == Tag::link || tag == Tag::image) {
      sink.push(e, text, title);
    } else {
      sink.push(e);
    }
    if (!f.exiting) {
      stack.push_back({f.node, true});
      // Children are pushed in reverse above the exit frame, so they are emitted in order before
      // the container's end event.
      for (std::uint32_t c = nodes_[f.node].last_child; c != kNone; c = nodes_[c].prev)
        stack.push_back({c, false});
    }
  }
}

}  // namespace vorlen::commonmark::helpers
