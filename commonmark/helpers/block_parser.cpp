// The block pass: CommonMark's line-by-line container matching, with tables, footnotes, alerts and definition lists.
#include <algorithm>
#include <cstring>

#include "commonmark/helpers/block_tree.hpp"
#include "commonmark/helpers/chars.hpp"
#include "commonmark/helpers/labels.hpp"
#include "commonmark/helpers/link_syntax.hpp"
#include "commonmark/helpers/table_rows.hpp"

namespace vorlen::commonmark::helpers {
namespace {

// Builds the block tree of a text one line at a time. For each line, check_open_blocks walks the
// chain of open last children and consumes each one's continuation prefix, open_new_blocks starts
// any blocks the rest of the line begins, and add_text_to_container gives the remainder to the
// deepest container or, lazily, to an open paragraph. Blocks live in one vector, addressed by
// index and linked to their parent and siblings; their text is a range of entries in a shared line
// list that holds source offsets. finalize closes a block, and once input ends every open block is
// closed and propagate_ends widens parents over their children.
constexpr int kTabStop = 4;
// Columns of indentation that make a line indented code; each continuation line of such a block
// has the same amount removed.
constexpr int kCodeIndent = 4;

// Kinds whose content is kept as stored lines: once one is opened, open_new_blocks stops looking
// for further block starts on the line, and add_text_to_container appends the line's remainder to
// it.
bool accepts_lines(BlockType t) {
  return t == BlockType::paragraph || t == BlockType::heading || t == BlockType::code_block ||
         t == BlockType::table || t == BlockType::definition_title;
}

// Nesting rules for add_child, which closes containers upward until one accepts the child: items
// go only into lists, definitions and terms only into definition lists, and leaf kinds take no
// children. So a bullet line whose container is an open paragraph closes the paragraph and lands
// in its parent.
bool can_contain(BlockType parent, BlockType child) {
  switch (parent) {
    case BlockType::document:
    case BlockType::block_quote:
    case BlockType::item:
    case BlockType::footnote_definition:
    case BlockType::definition:
      return child != BlockType::item && child != BlockType::definition &&
             child != BlockType::definition_title;
    case BlockType::list:
      return child == BlockType::item;
    case BlockType::definition_list:
      return child == BlockType::definition || child == BlockType::definition_title;
    default:
      return false;
  }
}

// Reads the rest of a block quote's first line: leading spaces and tabs, then `[!`, a word up to
// the first `]`, and only spaces or tabs after it. The word is compared in lower case, so
// `[!Warning]` gives warning, while `[!NOTE] text` or an unknown word gives none.
AlertKind scan_alert(std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size() && is_space_or_tab(rest[i])) ++i;
  if (rest.compare(i, 2, "[!") != 0) return AlertKind::none;
  std::size_t close = rest.find(']', i);
  if (close == std::string_view::npos) return AlertKind::none;
  for (std::size_t j = close + 1; j < rest.size(); ++j)
    if (!is_space_or_tab(rest[j])) return AlertKind::none;
  std::string word;
  for (std::size_t j = i + 2; j < close; ++j) word.push_back(ascii_lower(rest[j]));
  if (word == "note") return AlertKind::note;
  if (word == "tip") return AlertKind::tip;
  if (word == "important") return AlertKind::important;
  if (word == "warning") return AlertKind::warning;
  if (word == "caution") return AlertKind::caution;
  return AlertKind::none;
}

// Holds the tree under construction, the index of the open tip block and the scanning state of the
// current line, which process_line resets before each line.
class BlockParser {
 public:
  // Index 0 is the document block, which starts as the tip; propagate_ends treats index 0 as the
  // root and stops before it.
  explicit BlockParser(std::string_view text) : text_(text) {
    Block doc;
    doc.type = BlockType::document;
    doc.start = 0;
    tree_.blocks.push_back(doc);
    current_ = 0;
  }

  // A line ends at LF, CR or CRLF; eol marks the end of its content and eol_end the byte after its
  // ending, equal to eol only on a final line without one. For `a` CR LF `b` the lines are [0,1)
  // with eol_end 3, then [3,4) with eol_end 4. Empty text yields just the document block.
  BlockTree run() {
    std::size_t pos = 0;
    const std::size_t n = text_.size();
    while (pos < n) {
      std::size_t eol = pos;
      while (eol < n && text_[eol] != '\n' && text_[eol] != '\r') ++eol;
      std::size_t eol_end = eol;
      if (eol_end < n && text_[eol_end] == '\r') {
        ++eol_end;
        if (eol_end < n && text_[eol_end] == '\n') ++eol_end;
      } else if (eol_end < n) {
        ++eol_end;
      }
      process_line(pos, eol, eol_end);
      pos = eol_end;
    }
    while (current_ != kNone) current_ = finalize(current_);
    // Runs only after every open block is closed, so all ends are final before parents are
    // widened.
    propagate_ends();
    return std::move(tree_);
  }

 private:
  // ---- line state ----
  char peek(std::size_t i) const { return i < line_.size() ? line_[i] : '\n'; }

  // Finds the first byte from offset_ that is not a space or tab, tracking its column with tab
  // stops of 4, and sets indent_ to the column distance and blank_ when nothing else follows. The
  // scan is redone only once offset_ has reached the stored position; otherwise the earlier result
  // is reused. Example: from column 0, two spaces then a tab reach column 4, so indent_ is 4.
  void find_first_nonspace() {
    int chars_to_tab = kTabStop - (column_ % kTabStop);
    if (first_nonspace_ <= offset_) {
      first_nonspace_ = offset_;
      first_nonspace_column_ = column_;
      while (first_nonspace_ < line_.size()) {
        char c = line_[first_nonspace_];
        if (c == ' ') {
          ++first_nonspace_;
          ++first_nonspace_column_;
          if (--chars_to_tab == 0) chars_to_tab = kTabStop;
        } else if (c == '\t') {
          ++first_nonspace_;
          first_nonspace_column_ += chars_to_tab;
          chars_to_tab = kTabStop;
        } else {
          break;
        }
      }
    }
    indent_ = first_nonspace_column_ - column_;
    blank_ = first_nonspace_ >= line_.size();
  }

  // Moves forward by count columns (columns true) or count bytes. A tab wider than the columns
  // left is only partly consumed: column_ advances but offset_ stays on the tab, and
  // partially_consumed_tab_ records it. Example: at column 0, a count of 2 over a tab reaches
  // column 2 with offset_ unchanged; a later count of 2 finishes the tab and steps past it.
  void advance_offset(std::size_t count, bool columns) {
    while (count > 0 && offset_ < line_.size()) {
      char c = line_[offset_];
      if (c == '\t') {
        int chars_to_tab = kTabStop - (column_ % kTabStop);
        if (columns) {
          partially_consumed_tab_ = static_cast<std::size_t>(chars_to_tab) > count;
          std::size_t advance = std::min<std::size_t>(count, chars_to_tab);
          column_ += static_cast<int>(advance);
          offset_ += partially_consumed_tab_ ? 0 : 1;
          count -= advance;
        } else {
          partially_consumed_tab_ = false;
          column_ += chars_to_tab;
          offset_ += 1;
          count -= 1;
        }
      } else {
        partially_consumed_tab_ = false;
        offset_ += 1;
        column_ += 1;
        count -= 1;
      }
    }
  }

  // Converts an offset within the current line into a byte offset of the whole text.
  std::uint64_t src(std::size_t line_offset) const { return line_start_ + line_offset; }

  // ---- tree ----
  Block& b(std::uint32_t i) { return tree_.blocks[i]; }

  // Only ever extends a block's end, so repeated touches by nested steps keep the furthest one.
  void touch(std::uint32_t i, std::uint64_t end) {
    if (b(i).end < end) b(i).end = end;
  }

  // Closes the parent and its ancestors until one can hold the type, then appends an open child
  // with an empty range at start and an empty line range at the current end of the line list,
  // returning its index.
  std::uint32_t add_child(std::uint32_t parent, BlockType type, std::uint64_t start) {
    while (!can_contain(b(parent).type, type)) parent = finalize(parent);
    std::uint32_t index = static_cast<std::uint32_t>(tree_.blocks.size());
    Block child;
    child.type = type;
    child.parent = parent;
    child.start = start;
    child.end = start;
    child.opened_on_line = line_number_;
    child.line_begin = child.line_end = static_cast<std::uint32_t>(tree_.lines.size());
    tree_.blocks.push_back(child);
    link_last(parent, index);
    return index;
  }

  // Appends as the last child and sets the parent field, so it can also move a block that unlink
  // has detached.
  void link_last(std::uint32_t parent, std::uint32_t index) {
    Block& p = b(parent);
    b(index).parent = parent;
    b(index).prev = p.last_child;
    b(index).next = kNone;
    if (p.last_child != kNone) {
      b(p.last_child).next = index;
    } else {
      p.first_child = index;
    }
    b(parent).last_child = index;
  }

  // Detaches from the sibling chain, updating the parent's first or last child as needed; the
  // parent field itself is left as it was.
  void unlink(std::uint32_t index) {
    Block& x = b(index);
    if (x.prev != kNone) b(x.prev).next = x.next; else b(x.parent).first_child = x.next;
    if (x.next != kNone) b(x.next).prev = x.prev; else b(x.parent).last_child = x.prev;
    x.prev = x.next = kNone;
  }

  bool last_child_is_open(std::uint32_t i) {
    std::uint32_t c = b(i).last_child;
    return c != kNone && b(c).open;
  }

  // Stores the current line from offset_ to the end of line_ (which chop_closing_sequence may have
  // shortened) and extends the tip to the line ending. After a partly consumed tab the stored text
  // starts past that tab and virtual_spaces keeps its unused columns: at column 2 that is 4 - 2 =
  // 2. Indented code is not extended here, so its trailing blank lines stay outside until
  // finalize.
  void add_line() {
    Line line;
    std::size_t offset = offset_;
    if (partially_consumed_tab_) {
      ++offset;
      line.virtual_spaces = static_cast<std::uint8_t>(kTabStop - (column_ % kTabStop));
    }
    line.start = src(offset);
    line.end = src(line_.size());
    line.eol_end = line_eol_end_;
    tree_.lines.push_back(line);
    Block& tip = b(current_);
    tip.line_end = static_cast<std::uint32_t>(tree_.lines.size());
    bool counts = !(tip.type == BlockType::code_block && !tip.fenced);
    if (counts) touch(current_, line_eol_end_);
  }

  // Joins the block's lines with one line feed each, whatever the source ending was, so each line
  // takes its length plus one byte; resolve_reference_definitions relies on that to map consumed
  // bytes back to lines.
  std::string content_of(const Block& block) const {
    std::string s;
    for (std::uint32_t i = block.line_begin; i < block.line_end; ++i) {
      const Line& l = tree_.lines[i];
      if (i > block.line_begin) s.push_back('\n');
      s.append(text_.substr(l.start, l.end - l.start));
    }
    return s;
  }

  // Removes the link reference definitions at the start of a paragraph; false when nothing
  // else is left.
  bool resolve_reference_definitions(std::uint32_t index) {
    Block& p = b(index);
    // A paragraph with no lines left has no content.
    if (p.line_begin == p.line_end) return false;
    std::string content = content_of(p);
    // Definitions are parsed on the joined text; the loop below turns the consumed byte count back
    // into whole lines.
    std::size_t consumed = parse_reference_definitions(content, tree_.references);
    if (consumed == 0) return true;
    std::size_t at = 0;
    std::uint32_t line = p.line_begin;
    // A line is dropped when its bytes lie within the consumed count. Example: lines `[a]: /u` (7
    // bytes) and `text` with 8 bytes consumed: the first is dropped and at becomes 8; the second
    // would end at 12 and stays.
    while (line < p.line_end) {
      const Line& l = tree_.lines[line];
      std::size_t length = l.end - l.start;
      if (at + length > consumed) break;
      at += length + 1;
      ++line;
    }
    b(index).line_begin = line;
    return line < b(index).line_end;
  }

  // Follows last children through lists, items, definition lists and definitions; true when any
  // block on that path has its last line blank, false at the first block of another kind.
  bool ends_with_blank_line(std::uint32_t i) {
    while (i != kNone) {
      if (b(i).last_line_blank) return true;
      BlockType t = b(i).type;
      if (t == BlockType::list || t == BlockType::item || t == BlockType::definition_list ||
          t == BlockType::definition) {
        i = b(i).last_child;
      } else {
        return false;
      }
    }
    return false;
  }

  // A list is loose when an item other than the last had a blank last line, or when any child of
  // an item ends with a blank line, unless it is the last child of the last item. Definition lists
  // take the same walk, with terms and definitions in place of items.
  bool compute_tight(std::uint32_t list) {
    for (std::uint32_t item = b(list).first_child; item != kNone; item = b(item).next) {
      if (b(item).last_line_blank && b(item).next != kNone) return false;
      for (std::uint32_t sub = b(item).first_child; sub != kNone; sub = b(sub).next) {
        if ((b(item).next != kNone || b(sub).next != kNone) && ends_with_blank_line(sub))
          return false;
      }
    }
    return true;
  }

  // Marks the block closed and returns its parent, so callers climb the tree by repeated calls. A
  // removed block stays in the vector, so indices held elsewhere keep pointing at the same blocks.
  std::uint32_t finalize(std::uint32_t index) {
    Block& blk = b(index);
    std::uint32_t parent = blk.parent;
    blk.open = false;
    switch (blk.type) {
      case BlockType::paragraph: {
        // A paragraph made only of reference definitions is unlinked and flagged removed;
        // otherwise its start moves to the first line left after them.
        bool has_content = resolve_reference_definitions(index);
        if (!has_content) {
          unlink(index);
          b(index).removed = true;
        } else {
          b(index).start = tree_.lines[b(index).line_begin].start;
        }
        break;
      }
      case BlockType::code_block:
        // Indented code drops trailing lines holding only spaces or tabs and ends after the ending
        // of the last line kept; with no line kept, its end stays at its start.
        if (!blk.fenced) {
          while (blk.line_end > blk.line_begin) {
            const Line& l = tree_.lines[blk.line_end - 1];
            bool is_blank = true;
            for (std::uint64_t i = l.start; i < l.end; ++i)
              if (!is_space_or_tab(text_[i])) is_blank = false;
            if (!is_blank) break;
            --blk.line_end;
          }
          if (blk.line_end > blk.line_begin) touch(index, tree_.lines[blk.line_end - 1].eol_end);
        }
        break;
      case BlockType::list:
      case BlockType::definition_list:
        // Tightness is decided at close, once all items and their blank-line flags are known.
        b(index).tight = compute_tight(index);
        break;
      default:
        break;
    }
    return parent;
  }

  // Walks from the newest block down to index 1, skipping removed ones: a list takes its first
  // item's start, and each block widens its parent's end to its own. The document is then set to
  // span the whole text.
  void propagate_ends() {
    for (std::size_t i = tree_.blocks.size(); i-- > 1;) {
      const Block& x = tree_.blocks[i];
      if (x.removed) continue;
      if (x.type == BlockType::list && x.first_child != kNone)
        tree_.blocks[i].start = tree_.blocks[x.first_child].start;
      if (x.parent != kNone && tree_.blocks[x.parent].end < tree_.blocks[i].end)
        tree_.blocks[x.parent].end = tree_.blocks[i].end;
    }
    tree_.blocks[0].end = text_.size();
  }

  // ---- scanners on the current line ----
  std::size_t scan_thematic_break(std::size_t pos) {
    // Returns the length of a thematic break from pos, which must run to the end of the line:
    // three or more of one of `*`, `_`, `-`, with only spaces or tabs between. On failure it
    // stores where the scan stopped, and callers skip scans that start before that point. Example:
    // `- - -` gives 5; `--x` fails and stores 2.
    char c = peek(pos);
    if (!(c == '*' || c == '_' || c == '-')) {
      thematic_break_kill_pos_ = pos;
      return 0;
    }
    int count = 1;
    std::size_t i = pos + 1;
    while (i < line_.size()) {
      char d = line_[i];
      if (d == c) ++count;
      else if (!is_space_or_tab(d)) break;
      ++i;
    }
    if (count >= 3 && i >= line_.size()) return i - pos;
    thematic_break_kill_pos_ = i;
    return 0;
  }

  // Matches one to six `#` followed by a space, a tab or the end of the line, storing the count in
  // level; the returned length also covers the whitespace after them. `#5` and seven hashes give
  // 0, a bare `##` gives level 2 and length 2.
  std::size_t scan_atx_start(std::size_t pos, int* level) {
    std::size_t i = pos;
    while (i < line_.size() && line_[i] == '#' && i - pos < 7) ++i;
    std::size_t count = i - pos;
    if (count < 1 || count > 6) return 0;
    if (i < line_.size() && !is_space_or_tab(line_[i])) return 0;
    *level = static_cast<int>(count);
    while (i < line_.size() && is_space_or_tab(line_[i])) ++i;
    return i - pos;
  }

  // Returns the length of a run of at least three backticks or tildes; a backtick fence is refused
  // when another backtick appears later on the line.
  std::size_t scan_open_fence(std::size_t pos) {
    char c = peek(pos);
    if (c != '`' && c != '~') return 0;
    std::size_t i = pos;
    while (i < line_.size() && line_[i] == c) ++i;
    std::size_t count = i - pos;
    if (count < 3) return 0;
    if (c == '`' && line_.find('`', i) != std::string_view::npos) return 0;
    return count;
  }

  // A closing fence is a run of at least three fence characters with only spaces or tabs after it;
  // the caller checks that it is at least as long as the opening one.
  std::size_t scan_close_fence(std::size_t pos, char fence) {
    std::size_t i = pos;
    while (i < line_.size() && line_[i] == fence) ++i;
    std::size_t count = i - pos;
    if (count < 3) return 0;
    while (i < line_.size() && is_space_or_tab(line_[i])) ++i;
    return i >= line_.size() ? count : 0;
  }

  // Level 1 for a line of `=`, 2 for `-`, optionally followed by spaces or tabs only; a space
  // inside the run, as in `- -`, gives 0.
  int scan_setext(std::size_t pos) {
    char c = peek(pos);
    if (c != '=' && c != '-') return 0;
    std::size_t i = pos;
    while (i < line_.size() && line_[i] == c) ++i;
    while (i < line_.size() && is_space_or_tab(line_[i])) ++i;
    if (i < line_.size()) return 0;
    return c == '=' ? 1 : 2;
  }

  // marker_offset is the indentation before the marker; padding counts the columns from the
  // marker's start to the content, which continuation lines must reach.
  struct ListData {
    bool ordered = false;
    char delimiter = 0;
    std::uint64_t start = 0;
    std::uint32_t marker_offset = 0;
    std::uint32_t padding = 0;
  };

  // Returns the marker's length without the spaces after it, filling data. A bullet must not begin
  // a thematic break; an ordered marker has at most nine digits before `.` or `)`. When it would
  // interrupt a paragraph, an ordered list must start at 1 and the item must not be empty.
  // Example: `12) x` gives start 12, delimiter `)` and length 3; with ten digits the tenth is not
  // a delimiter, so it fails.
  std::size_t parse_list_marker(std::size_t pos, bool interrupts_paragraph, ListData* data) {
    std::size_t start_pos = pos;
    char c = peek(pos);
    auto rest_blank = [&](std::size_t i) {
      while (i < line_.size() && is_space_or_tab(line_[i])) ++i;
      return i >= line_.size();
    };
    // A failed scan for a thematic break that began earlier on the line also fails from here
    // when it stopped further on; so a line of many markers is scanned once, not per marker.
    bool rule = thematic_break_kill_pos_ <= pos && scan_thematic_break(pos);
    if ((c == '*' || c == '-' || c == '+') && !rule) {
      ++pos;
      char next = peek(pos);
      if (!(next == ' ' || next == '\t' || next == '\n')) return 0;
      if (interrupts_paragraph && rest_blank(pos)) return 0;
      data->ordered = false;
      data->delimiter = c;
      data->start = 0;
    } else if (is_ascii_digit(c)) {
      std::uint64_t start = 0;
      int digits = 0;
      do {
        start = start * 10 + static_cast<std::uint64_t>(peek(pos) - '0');
        ++pos;
        ++digits;
      } while (digits < 9 && is_ascii_digit(peek(pos)));
      if (interrupts_paragraph && start != 1) return 0;
      c = peek(pos);
      if (c != '.' && c != ')') return 0;
      ++pos;
      char next = peek(pos);
      if (!(next == ' ' || next == '\t' || next == '\n')) return 0;
      if (interrupts_paragraph && rest_blank(pos)) return 0;
      data->ordered = true;
      data->delimiter = c;
      data->start = start;
    } else {
      return 0;
    }
    return pos - start_pos;
  }

  // Spaces after a marker of `matched` bytes (list items, definitions): sets the padding.
  std::uint32_t marker_padding(std::size_t matched) {
    // Counts spaces and tabs after a marker until more than five columns are passed. With five or
    // more, with none, or with nothing after them, the position is rolled back and only one column
    // is taken, so padding is the marker plus 1; otherwise it is the marker plus the count. For
    // `-`: three spaces then text give 4, six spaces give 2, and `- ` alone gives 2.
    std::size_t save_offset = offset_;
    int save_column = column_;
    bool save_tab = partially_consumed_tab_;
    int i = 0;
    while (column_ - save_column <= 5 && offset_ < line_.size() && is_space_or_tab(line_[offset_])) {
      ++i;
      advance_offset(1, true);
    }
    if (i >= 5 || i < 1 || offset_ >= line_.size()) {
      offset_ = save_offset;
      column_ = save_column;
      partially_consumed_tab_ = save_tab;
      if (i > 0) advance_offset(1, true);
      return static_cast<std::uint32_t>(matched + 1);
    }
    return static_cast<std::uint32_t>(matched + i);
  }

  // ---- the line ----
  void process_line(std::size_t start, std::size_t eol, std::size_t eol_end) {
    // Resets all per-line state; line_ excludes the line ending, whose end is kept in
    // line_eol_end_.
    line_start_ = start;
    line_ = text_.substr(start, eol - start);
    line_eol_end_ = eol_end;
    offset_ = 0;
    column_ = 0;
    first_nonspace_ = 0;
    first_nonspace_column_ = 0;
    indent_ = 0;
    blank_ = false;
    partially_consumed_tab_ = false;
    thematic_break_kill_pos_ = 0;
    line_consumed_ = false;
    ++line_number_;

    bool all_matched = false;
    std::uint32_t last_matched = check_open_blocks(&all_matched);
    // A closing fence ends its code block and uses up the whole line.
    if (last_matched == kNone) return;
    std::uint32_t container = last_matched;
    std::uint32_t current = current_;
    // last_matched is kept apart from container so that add_text_to_container can tell a new block
    // from a lazy continuation.
    open_new_blocks(&container, all_matched);
    if (current == current_) add_text_to_container(container, last_matched);
  }

  // Descends through the open last child of each container, consuming its continuation prefix, and
  // returns the deepest block that still matches. all_matched is set when every open block
  // matched, and kNone is returned when a closing fence took the line.
  std::uint32_t check_open_blocks(bool* all_matched) {
    std::uint32_t container = 0;
    bool should_continue = true;
    *all_matched = false;
    while (last_child_is_open(container)) {
      container = b(container).last_child;
      find_first_nonspace();
      Block& c = b(container);
      bool matched = true;
      switch (c.type) {
        case BlockType::block_quote:
          // A quote continues on `>` indented at most three columns; the `>` and one following
          // space or tab column are consumed, so a tab there may be only partly used.
          matched = indent_ <= 3 && peek(first_nonspace_) == '>';
          if (matched) {
            advance_offset(indent_ + 1, true);
            if (is_space_or_tab(peek(offset_))) advance_offset(1, true);
            touch(container, line_eol_end_);
          }
          break;
        case BlockType::item:
        case BlockType::definition:
        case BlockType::footnote_definition: {
          // Continuation needs the content column: for `- foo`, marker_offset 0 plus padding 2
          // means a line indented 2 stays in the item. A blank line continues the block only when
          // it already has a child, so a container opened empty ends at its first blank line.
          std::uint32_t need = c.marker_offset + c.padding;
          if (indent_ >= static_cast<int>(need)) {
            advance_offset(need, true);
          } else if (blank_ && c.first_child != kNone) {
            advance_offset(first_nonspace_ - offset_, false);
          } else {
            matched = false;
          }
          break;
        }
        // Indented code continues on lines with four columns of indentation, which are removed, or
        // on blank lines.
        case BlockType::code_block:
          if (!c.fenced) {
            if (indent_ >= kCodeIndent) {
              advance_offset(kCodeIndent, true);
            } else if (blank_) {
              advance_offset(first_nonspace_ - offset_, false);
            } else {
              matched = false;
            }
          } else {
            // A closing fence indented at most three columns and at least as long as the opening
            // one ends the block at this line's ending. Other lines lose up to fence_offset
            // leading spaces or tabs, the opening fence's own indentation.
            std::size_t close = 0;
            if (indent_ <= 3 && peek(first_nonspace_) == c.delimiter)
              close = scan_close_fence(first_nonspace_, c.delimiter);
            if (close >= c.fence_length && close > 0) {
              should_continue = false;
              touch(container, line_eol_end_);
              current_ = finalize(container);
              matched = false;
            } else {
              int i = c.fence_offset;
              while (i > 0 && is_space_or_tab(peek(offset_))) {
                advance_offset(1, true);
                --i;
              }
            }
          }
          break;
        case BlockType::heading:
        // Headings and terms hold one line, so they never continue.
        case BlockType::definition_title:
          matched = false;
          break;
        case BlockType::html_block:
          // HTML blocks of kinds 1 to 5 run over blank lines until their end condition; other
          // kinds end at a blank line.
          matched = (c.html_type >= 1 && c.html_type <= 5) || !blank_;
          break;
        case BlockType::paragraph:
        case BlockType::table:
          matched = !blank_;
          break;
        default:
          break;
      }
      // The failed block stays open for now; container falls back to its parent, the last block
      // that matched.
      if (!matched) {
        container = b(container).parent;
        if (!should_continue) return kNone;
        return container;
      }
    }
    *all_matched = true;
    return container;
  }

  // Tries block starts in a fixed order at the line's first non-space byte, and after each success
  // tries again inside the new block, so `> - # x` opens a quote, a list, an item and a heading on
  // one line. It stops when nothing starts, after a block that takes lines, or inside code and
  // HTML. maybe_lazy holds while the tip is a paragraph and nothing new is open, so an indented
  // line continues the paragraph instead of starting code.
  void open_new_blocks(std::uint32_t* container, bool all_matched) {
    bool maybe_lazy = b(current_).type == BlockType::paragraph;
    BlockType cont_type = b(*container).type;
    while (cont_type != BlockType::code_block && cont_type != BlockType::html_block) {
      find_first_nonspace();
      bool indented = indent_ >= kCodeIndent;
      int level = 0;
      std::size_t matched = 0;
      ListData data;
      char first = peek(first_nonspace_);
      if (!indented && first == '>') {
        std::size_t quote_pos = first_nonspace_;
        advance_offset(first_nonspace_ + 1 - offset_, false);
        if (is_space_or_tab(peek(offset_))) advance_offset(1, true);
        *container = add_child(*container, BlockType::block_quote, src(quote_pos));
        touch(*container, line_eol_end_);
        // The alert is looked for only on the line that opens the quote; when found, the rest of
        // the line is consumed and no further starts are tried.
        AlertKind alert = scan_alert(line_.substr(std::min(offset_, line_.size())));
        if (alert != AlertKind::none) {
          b(*container).alert = alert;
          line_consumed_ = true;
          break;
        }
      } else if (!indented && (matched = scan_atx_start(first_nonspace_, &level))) {
        // The heading starts at its first `#`; the opening hashes and whitespace are consumed
        // here, and chop_closing_sequence removes the closing sequence later.
        std::size_t hash_pos = first_nonspace_;
        advance_offset(first_nonspace_ + matched - offset_, false);
        *container = add_child(*container, BlockType::heading, src(hash_pos));
        b(*container).level = static_cast<std::uint8_t>(level);
        b(*container).setext = false;
        touch(*container, line_eol_end_);
      } else if (!indented && (matched = scan_open_fence(first_nonspace_))) {
        // The block starts before the fence's indentation so that the fence lies inside it;
        // fence_offset keeps that indentation to strip from content lines, and info_only marks the
        // opening line as carrying no content.
        std::uint64_t block_start = src(offset_);
        *container = add_child(*container, BlockType::code_block, block_start);
        Block& code = b(*container);
        code.fenced = true;
        code.delimiter = first;
        code.fence_length = static_cast<std::uint32_t>(matched);
        code.fence_offset = static_cast<std::uint8_t>(first_nonspace_ - offset_);
        std::size_t info_start = first_nonspace_ + matched;
        std::size_t info_end = line_.size();
        while (info_start < info_end && is_space_or_tab(line_[info_start])) ++info_start;
        while (info_end > info_start && is_space_or_tab(line_[info_end - 1])) --info_end;
        code.info_start = src(info_start);
        code.info_end = src(info_end);
        code.info_only = true;
        touch(*container, line_eol_end_);
        advance_offset(first_nonspace_ + matched - offset_, false);
      } else if (!indented &&
                 (matched = static_cast<std::size_t>(scan_html_block_start(
                      line_, first_nonspace_, cont_type != BlockType::paragraph)))) {
        *container = add_child(*container, BlockType::html_block, src(offset_));
        b(*container).html_type = static_cast<std::uint8_t>(matched);
      } else if (!indented && cont_type == BlockType::paragraph &&
                 (level = scan_setext(first_nonspace_))) {
        // An underline turns the open paragraph itself into the heading, its start moved to the
        // first line left after reference definitions, and the underline is consumed. If only
        // definitions were there, the block stays a paragraph and the underline becomes its text.
        if (resolve_reference_definitions(*container)) {
          Block& h = b(*container);
          h.type = BlockType::heading;
          h.level = static_cast<std::uint8_t>(level);
          h.setext = true;
          h.start = tree_.lines[h.line_begin].start;
          touch(*container, line_eol_end_);
          advance_offset(line_.size() - offset_, false);
        }
      } else if (!indented && !(cont_type == BlockType::paragraph && !all_matched) &&
                 thematic_break_kill_pos_ <= first_nonspace_ &&
                 (matched = scan_thematic_break(first_nonspace_))) {
        *container = add_child(*container, BlockType::thematic_break, src(first_nonspace_));
        // Thematic breaks are tried after setext underlines, so `---` under a paragraph makes a
        // heading rather than a break.
        touch(*container, line_eol_end_);
        advance_offset(line_.size() - offset_, false);
      } else if (!indented && first == '[' && peek(first_nonspace_ + 1) == '^' &&
                 (matched = scan_footnote_definition(first_nonspace_))) {
        // The label runs from after `[^` to the first `]`; it is kept as a source range in
        // info_start and info_end and registered under its normalized form. marker_offset 0 with
        // padding 4 means later lines continue the definition when indented by four columns.
        std::size_t label_start = first_nonspace_ + 2;
        std::size_t label_end = line_.find(']', label_start);
        std::uint64_t def_start = src(first_nonspace_);
        advance_offset(first_nonspace_ + matched - offset_, false);
        *container = add_child(*container, BlockType::footnote_definition, def_start);
        Block& fn = b(*container);
        fn.info_start = src(label_start);
        fn.info_end = src(label_end);
        fn.marker_offset = 0;
        fn.padding = 4;
        touch(*container, line_eol_end_);
        std::string key = normalize_label(line_.substr(label_start, label_end - label_start));
        tree_.footnotes.emplace(std::move(key), *container);
      } else if ((!indented || cont_type == BlockType::list) && indent_ < 4 &&
                 (matched = parse_list_marker(first_nonspace_, cont_type == BlockType::paragraph,
                                              &data))) {
        // The current list goes on only when the container is a list with the same ordered flag
        // and delimiter; otherwise a new list is opened, and add_child closes the old one since a
        // list holds only items. For `- a` then `+ b`, the second line fails the item's
        // indentation, falls back to the list and, with another delimiter, starts a second list.
        std::uint64_t marker_pos = src(first_nonspace_);
        advance_offset(first_nonspace_ + matched - offset_, false);
        data.padding = marker_padding(matched);
        // indent_ still holds the indentation measured before the marker, since nothing has
        // recomputed it since then.
        data.marker_offset = static_cast<std::uint32_t>(indent_);
        Block& cont = b(*container);
        bool same_list = cont.type == BlockType::list && cont.ordered == data.ordered &&
                         cont.delimiter == data.delimiter;
        if (!same_list) {
          *container = add_child(*container, BlockType::list, marker_pos);
          Block& list = b(*container);
          list.ordered = data.ordered;
          list.delimiter = data.delimiter;
          list.number = data.start;
        }
        *container = add_child(*container, BlockType::item, marker_pos);
        Block& item = b(*container);
        item.ordered = data.ordered;
        item.delimiter = data.delimiter;
        item.marker_offset = data.marker_offset;
        item.padding = data.padding;
        touch(*container, line_eol_end_);
      } else if (!indented && first == ':' && is_space_or_tab(peek(first_nonspace_ + 1)) &&
                 (cont_type == BlockType::definition_list ||
                  (cont_type == BlockType::paragraph && all_matched &&
                   b(current_).type == BlockType::paragraph)) &&
                 start_definition(container)) {
        // start_definition opened the definition and moved past its marker.
      } else if (indented && !maybe_lazy && !blank_) {
        // Indented code needs a non-blank line that cannot continue a paragraph; the block starts
        // before the indentation, and four columns of it are consumed.
        std::uint64_t block_start = src(offset_);
        advance_offset(kCodeIndent, true);
        *container = add_child(*container, BlockType::code_block, block_start);
        b(*container).fenced = false;
      } else if (!indented && cont_type == BlockType::paragraph && all_matched &&
                 start_table(*container)) {
        *container = table_index_;
        // The head row has moved from the paragraph into the new table and the delimiter row is
        // already stored, so nothing of this line is left to add.
        line_consumed_ = true;
        break;
      } else {
        break;
      }
      // A block that takes lines ends the search; otherwise later starts nest inside the new
      // container, where an indented remainder may open code, as with `>` followed by five spaces
      // and text.
      if (accepts_lines(b(*container).type)) break;
      cont_type = b(*container).type;
      maybe_lazy = false;
    }
  }

  // Matches `[^`, a label of at least one byte without spaces, tabs or `]`, then `]:`, and returns
  // the length through any whitespace after the colon; `[^1]: x` gives 6.
  std::size_t scan_footnote_definition(std::size_t pos) {
    std::size_t i = pos + 2;
    std::size_t label_start = i;
    while (i < line_.size() && line_[i] != ']' && line_[i] != ' ' && line_[i] != '\t') ++i;
    if (i == label_start || i + 1 >= line_.size() || line_[i] != ']' || line_[i + 1] != ':')
      return 0;
    i += 2;
    while (i < line_.size() && is_space_or_tab(line_[i])) ++i;
    return i - pos;
  }

  // Turns the open paragraph's last line into a definition-list term and opens a definition.
  bool start_definition(std::uint32_t* container) {
    // With a definition list as container, the new definition joins it directly. From a paragraph,
    // reference definitions go first, and a paragraph of only those refuses the definition. A
    // paragraph of several lines keeps all but its last line, which becomes a separate term; a
    // paragraph of one line becomes the term itself.
    std::uint32_t list;
    if (b(*container).type == BlockType::definition_list) {
      list = *container;
    } else {
      std::uint32_t para = *container;
      if (!resolve_reference_definitions(para)) return false;
      std::uint32_t parent = b(para).parent;
      std::uint32_t title;
      Block& p = b(para);
      std::uint32_t last_line = p.line_end - 1;
      if (p.line_end - p.line_begin > 1) {
        p.line_end = last_line;
        finalize(para);
        title = add_plain_child(parent, BlockType::definition_title, last_line);
      } else {
        p.type = BlockType::definition_title;
        p.start = tree_.lines[p.line_begin].start;
        p.open = false;
        title = para;
      }
      // A term right after a definition list that already has children joins and reopens it, which
      // keeps later terms after a blank line in one list; otherwise a new list is linked after the
      // term without closing anything.
      std::uint32_t before = b(title).prev;
      if (before != kNone && b(before).type == BlockType::definition_list &&
          b(before).first_child != kNone) {
        list = before;
        b(list).open = true;
      } else {
        list = add_detached(parent, BlockType::definition_list, b(title).start);
      }
      // The term moves from its parent to the end of the list and is closed, ending at its line's
      // ending.
      unlink(title);
      link_last(list, title);
      b(title).open = false;
      b(title).end = tree_.lines[b(title).line_end - 1].eol_end;
    }
    // The colon is consumed and its spacing measured as for a list item, so continuation lines
    // must reach the same content column.
    std::uint64_t colon = src(first_nonspace_);
    std::uint32_t marker_offset = static_cast<std::uint32_t>(indent_);
    advance_offset(first_nonspace_ + 1 - offset_, false);
    std::uint32_t padding = marker_padding(1);
    *container = add_child(list, BlockType::definition, colon);
    b(*container).marker_offset = marker_offset;
    b(*container).padding = padding;
    touch(*container, line_eol_end_);
    return true;
  }

  // Appends a block under parent without the can_contain check and without closing anything,
  // unlike add_child, for callers rearranging blocks under a parent they have chosen.
  std::uint32_t add_detached(std::uint32_t parent, BlockType type, std::uint64_t start) {
    std::uint32_t index = static_cast<std::uint32_t>(tree_.blocks.size());
    Block child;
    child.type = type;
    child.start = start;
    child.end = start;
    child.opened_on_line = line_number_;
    tree_.blocks.push_back(child);
    link_last(parent, index);
    return index;
  }

  // A closed block made of one stored line, starting at that line's start.
  std::uint32_t add_plain_child(std::uint32_t parent, BlockType type, std::uint32_t line) {
    std::uint32_t index = add_detached(parent, type, tree_.lines[line].start);
    b(index).line_begin = line;
    b(index).line_end = line + 1;
    b(index).open = false;
    return index;
  }

  // Turns the open paragraph's last line into a table head when this line is a matching
  // delimiter row.
  bool start_table(std::uint32_t para) {
    // Cheap rejection first: a delimiter row needs a `|` or a `-`. The head is the paragraph's
    // last line, and its cell count must equal the delimiter row's; reference definitions are
    // resolved only after that check.
    if (line_.find('|') == std::string_view::npos && line_.find('-') == std::string_view::npos)
      return false;
    std::vector<Alignment> alignments = parse_delimiter_row(line_.substr(first_nonspace_));
    if (alignments.empty()) return false;
    Block& p = b(para);
    if (p.line_end == p.line_begin) return false;
    const Line& head = tree_.lines[p.line_end - 1];
    std::string_view head_text = text_.substr(head.start, head.end - head.start);
    if (split_table_row(head_text).size() != alignments.size()) return false;
    if (!resolve_reference_definitions(para)) return false;
    Block& q = b(para);
    std::uint32_t head_line = q.line_end - 1;
    if (head_line < q.line_begin) return false;
    std::uint32_t parent = q.parent;
    // Earlier lines stay behind as a closed paragraph; a paragraph of only the head line is
    // unlinked and flagged removed.
    if (q.line_end - q.line_begin > 1) {
      q.line_end = head_line;
      finalize(para);
    } else {
      unlink(para);
      q.removed = true;
      q.open = false;
    }
    std::uint32_t table = add_detached(parent, BlockType::table, tree_.lines[head_line].start);
    Block& t = b(table);
    t.line_begin = head_line;
    // Alignments go into the shared tree_.alignments, with the table keeping its first index and
    // count; table_index_ hands the table back to open_new_blocks.
    t.columns_begin = static_cast<std::uint32_t>(tree_.alignments.size());
    t.columns = static_cast<std::uint32_t>(alignments.size());
    tree_.alignments.insert(tree_.alignments.end(), alignments.begin(), alignments.end());
    // The delimiter row is kept as the table's second line.
    Line delimiter;
    delimiter.start = src(first_nonspace_);
    delimiter.end = src(line_.size());
    delimiter.eol_end = line_eol_end_;
    tree_.lines.push_back(delimiter);
    t.line_end = static_cast<std::uint32_t>(tree_.lines.size());
    touch(table, line_eol_end_);
    table_index_ = table;
    return true;
  }

  void add_text_to_container(std::uint32_t container, std::uint32_t last_matched) {
    find_first_nonspace();
    if (blank_ && b(container).last_child != kNone) b(b(container).last_child).last_line_blank = true;
    BlockType ctype = b(container).type;
    // A blank line marks the container as ending blank, except for block quotes, headings, breaks,
    // tables, fenced code, and an item, definition or footnote definition opened empty on this
    // line. Each ancestor's flag is cleared, since the blank is not their last line.
    bool last_line_blank =
        blank_ && ctype != BlockType::block_quote && ctype != BlockType::heading &&
        ctype != BlockType::thematic_break && ctype != BlockType::table &&
        !(ctype == BlockType::code_block && b(container).fenced) &&
        !((ctype == BlockType::item || ctype == BlockType::definition ||
           ctype == BlockType::footnote_definition) &&
          b(container).first_child == kNone && b(container).opened_on_line == line_number_);
    b(container).last_line_blank = last_line_blank;
    for (std::uint32_t tmp = container; b(tmp).parent != kNone; tmp = b(tmp).parent)
      b(b(tmp).parent).last_line_blank = false;

    // An alert line or delimiter row adds no text: unmatched blocks are closed and the container
    // becomes the tip.
    if (line_consumed_) {
      while (current_ != last_matched) current_ = finalize(current_);
      current_ = container;
      return;
    }

    // Lazy continuation: the tip paragraph did not match, no new block opened and the line is not
    // blank, so the line joins the paragraph and the unmatched containers stay open.
    if (current_ != last_matched && container == last_matched && !blank_ &&
        b(current_).type == BlockType::paragraph) {
      // A lazy line keeps its leading whitespace, which shows inside a code span.
      add_line();
      touch(current_, line_eol_end_);
      return;
    }
    while (current_ != last_matched) current_ = finalize(current_);
    // From here the unmatched blocks between the tip and last_matched have been closed.
    Block& c = b(container);
    if (c.type == BlockType::code_block) {
      // The opening fence line gives no content; later lines are added with their fence
      // indentation already stripped.
      if (c.info_only && c.opened_on_line == line_number_) {
        // The opening fence line carries only the info string.
      } else {
        current_ = container;
        add_line();
      }
    } else if (c.type == BlockType::html_block) {
      current_ = container;
      add_line();
      touch(container, line_eol_end_);
      // An HTML block closes on the line that meets its end condition, and the tip then moves to
      // its parent.
      if (html_block_ends(c.html_type, line_.substr(std::min(first_nonspace_, line_.size())))) {
        container = finalize(container);
      }
    } else if (blank_) {
      // Nothing to add.
    } else if (c.type == BlockType::table) {
      // A table row is stored without its leading whitespace.
      current_ = container;
      advance_offset(first_nonspace_ - offset_, false);
      add_line();
    } else if (accepts_lines(c.type)) {
      // An ATX heading's closing sequence is cut from line_ before the line is stored.
      if (c.type == BlockType::heading && !c.setext) chop_closing_sequence();
      else advance_offset(first_nonspace_ - offset_, false);
      current_ = container;
      add_line();
    } else {
      // Text that fits no open block starts a paragraph at its first non-space byte.
      advance_offset(first_nonspace_ - offset_, false);
      container = add_child(container, BlockType::paragraph, src(first_nonspace_));
      current_ = container;
      add_line();
    }
    current_ = container;
  }

  // Trims trailing spaces and tabs, then a trailing run of `#` when it follows a space or tab or
  // is all that is left, then the whitespace before that run. Examples: `# foo ##  ` keeps `foo`,
  // `# foo#` keeps `foo#`, and `## ##` keeps nothing. Shortening line_ makes add_line store the
  // cut text.
  void chop_closing_sequence() {
    advance_offset(first_nonspace_ - offset_, false);
    std::size_t end = line_.size();
    while (end > offset_ && is_space_or_tab(line_[end - 1])) --end;
    std::size_t hashes = end;
    while (hashes > offset_ && line_[hashes - 1] == '#') --hashes;
    if (hashes < end && (hashes == offset_ || is_space_or_tab(line_[hashes - 1]))) {
      end = hashes;
      while (end > offset_ && is_space_or_tab(line_[end - 1])) --end;
    }
    line_ = line_.substr(0, std::max(end, offset_));
  }

  std::string_view text_;
  BlockTree tree_;
  // Index of the tip, the deepest open block that receives lines; run loops until it reaches
  // kNone.
  std::uint32_t current_ = kNone;
  // Set by start_table for open_new_blocks to read.
  std::uint32_t table_index_ = kNone;
  // Counts lines from 1; compared with opened_on_line to spot a block opened on the current line.
  std::uint64_t line_number_ = 0;

  std::size_t line_start_ = 0;
  std::string_view line_;
  std::size_t line_eol_end_ = 0;
  // Position in line_ up to which prefixes and markers have been consumed; column_ is its column
  // with tabs expanded.
  std::size_t offset_ = 0;
  int column_ = 0;
  std::size_t first_nonspace_ = 0;
  int first_nonspace_column_ = 0;
  int indent_ = 0;
  bool blank_ = false;
  bool partially_consumed_tab_ = false;
  // Where the last failed thematic break scan on this line stopped; scans starting before it are
  // skipped.
  std::size_t thematic_break_kill_pos_ = 0;
  // Set when an alert line or a table delimiter row has been used up and adds no text.
  bool line_consumed_ = false;
};

}  // namespace

// Parses link reference definitions from the start of s one after another and returns the bytes
// they take, each counted through its trailing line feed; it stops at the first text that is not a
// complete definition. Example: `[a]: /u 'T'`, a line feed and `rest` returns 12, recording label
// a with destination /u and title T.
std::size_t parse_reference_definitions(
    std::string_view s, ReferenceMap& references) {
  std::size_t pos = 0;
  const std::size_t n = s.size();
  while (pos < n) {
    std::size_t i = pos;
    while (i < n && is_space_or_tab(s[i])) ++i;
    if (i >= n || s[i] != '[') break;
    std::size_t label_end = scan_link_label(s, i);
    if (label_end == npos || label_end >= n || s[label_end] != ':') break;
    std::string_view label = s.substr(i + 1, label_end - i - 2);
    i = skip_spaces_and_one_newline(s, label_end + 1);
    std::string_view raw_dest;
    std::size_t dest_end;
    if (i < n && s[i] == '<') {
      dest_end = scan_link_destination(s, i, &raw_dest);
    } else {
      dest_end = scan_link_destination(s, i, &raw_dest);
    }
    if (dest_end == npos) break;
    // The line of the destination must end here, or a title must follow after whitespace.
    std::size_t after_dest = dest_end;
    std::size_t j = after_dest;
    while (j < n && is_space_or_tab(s[j])) ++j;
    bool dest_line_ends = j >= n || s[j] == '\n';
    std::string_view raw_title;
    bool has_title = false;
    std::size_t def_end = npos;
    // A title must be separated from the destination by whitespace, which may include one line
    // feed, and be followed only by spaces or tabs on its line.
    std::size_t t = skip_spaces_and_one_newline(s, after_dest);
    if (t > after_dest && t < n && (s[t] == '"' || s[t] == '\'' || s[t] == '(')) {
      std::size_t title_end = scan_link_title(s, t, &raw_title);
      if (title_end != npos) {
        std::size_t k = title_end;
        while (k < n && is_space_or_tab(s[k])) ++k;
        if (k >= n || s[k] == '\n') {
          has_title = true;
          def_end = k < n ? k + 1 : k;
        }
      }
    }
    // Without a valid title the destination must end its line; the definition then ends after that
    // line's feed, leaving a failed title line as paragraph text.
    if (!has_title) {
      if (!dest_line_ends) break;
      def_end = j < n ? j + 1 : j;
    }
    std::string key = normalize_label(label);
    // A label that normalizes to an empty key is consumed but records nothing.
    if (!key.empty()) {
      // The first definition of a label wins.
      bool inserted = false;
      ReferenceDefinition& def = references.insert(std::move(key), inserted);
      if (inserted) {
        append_unescaped(def.destination, raw_dest);
        if (has_title) append_unescaped(def.title, raw_title);
      }
    }
    pos = def_end;
  }
  return pos;
}

// Entry point of the block pass: one parser per text, whose tree run moves out.
BlockTree parse_blocks(std::string_view text) { return BlockParser(text).run(); }

}  // namespace vorlen::commonmark::helpers
