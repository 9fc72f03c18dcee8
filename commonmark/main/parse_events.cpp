// Turns the block tree into the event list, running the inline pass over every leaf's content.
#include "commonmark/parse_events.hpp"

#include <algorithm>
#include <vector>

#include "commonmark/helpers/block_tree.hpp"
#include "commonmark/helpers/chars.hpp"
#include "commonmark/helpers/event_sink.hpp"
#include "commonmark/helpers/heading_attributes.hpp"
#include "commonmark/helpers/inline_parser.hpp"
#include "commonmark/helpers/link_syntax.hpp"
#include "commonmark/helpers/table_rows.hpp"

namespace vorlen::commonmark {
namespace {

using helpers::Block;
using helpers::BlockTree;
using helpers::BlockType;
using helpers::InlineSource;
using helpers::kNone;
using helpers::Line;

// Walks the block tree depth first with an explicit stack: containers give an open event, an exit
// frame and their children, leaves are emitted whole. source_ is one reused buffer holding the
// current leaf's inline content with its offsets into text_.
class Emitter {
 public:
  Emitter(std::string_view text, const BlockTree& tree)
      : text_(text), tree_(tree), inlines_(text, tree) {}

  EventList run() {
    sink_.reserve_for(text_.size());
    struct Frame {
      std::uint32_t block;
      bool exiting;
    };
    std::vector<Frame> stack;
    // Block 0 is the root; it emits nothing itself, only its children are pushed.
    push_children(stack, 0);
    while (!stack.empty()) {
      Frame f = stack.back();
      stack.pop_back();
      const Block& b = tree_.blocks[f.block];
      if (f.exiting) {
        close(b);
        continue;
      }
      switch (b.type) {
        case BlockType::paragraph: paragraph(f.block); break;
        case BlockType::heading: heading(b); break;
        case BlockType::code_block: code_block(b); break;
        case BlockType::html_block: html_block(b); break;
        case BlockType::thematic_break: {
          Event e;
          e.kind = EventKind::rule;
          e.start = b.start;
          e.end = b.end;
          sink_.push(e);
          break;
        }
        case BlockType::table: table(b); break;
        case BlockType::definition_title: {
          sink_.push(open_event(b, Tag::definition_list_title));
          single_line_inlines(b);
          sink_.push(end_of(sink_.start(Tag::definition_list_title, b.start, b.end)));
          break;
        }
        default: {
          open(b);
          // The exit frame goes below the children, so it pops after all of them and the end event
          // follows every descendant.
          stack.push_back({f.block, true});
          push_children(stack, f.block);
          break;
        }
      }
    }
    return sink_.finish();
  }

 private:
  template <typename Stack>
  void push_children(Stack& stack, std::uint32_t block) {
    std::size_t mark = stack.size();
    for (std::uint32_t c = tree_.blocks[block].first_child; c != kNone; c = tree_.blocks[c].next)
      stack.push_back({c, false});
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }

  // The end event keeps every field of its open event and changes only the kind.
  static Event end_of(Event e) {
    e.kind = EventKind::end;
    return e;
  }

  Event open_event(const Block& b, Tag tag) const {
    Event e = sink_.start(tag, b.start, b.end);
    return e;
  }

  Tag container_tag(const Block& b) const {
    switch (b.type) {
      case BlockType::block_quote: return Tag::block_quote;
      case BlockType::list: return Tag::list;
      case BlockType::item: return Tag::item;
      case BlockType::footnote_definition: return Tag::footnote_definition;
      case BlockType::definition_list: return Tag::definition_list;
      case BlockType::definition: return Tag::definition_list_definition;
      default: return Tag::paragraph;
    }
  }

  Event container_event(const Block& b) const {
    Event e = open_event(b, container_tag(b));
    e.alert = b.alert;
    e.ordered = b.ordered;
    // Only lists carry a start number; other containers get 0.
    e.number = b.type == BlockType::list ? b.number : 0;
    e.tight = b.tight;
    e.delimiter = b.delimiter;
    return e;
  }

  void open(const Block& b) {
    Event e = container_event(b);
    if (b.type == BlockType::footnote_definition) {
      // A footnote definition carries its label text from the info range.
      sink_.push(e, text_.substr(b.info_start, b.info_end - b.info_start));
    } else {
      sink_.push(e);
    }
  }

  // The event is rebuilt from the block so the end carries the same fields as the open.
  void close(const Block& b) { sink_.push(end_of(container_event(b))); }

  // Clears source_, then joins the lines with breaks mapped to the previous line's ending; spaces
  // and tabs are trimmed only from the last line.
  void add_lines(const Block& b) {
    source_.clear();
    for (std::uint32_t i = b.line_begin; i < b.line_end; ++i) {
      const Line& l = tree_.lines[i];
      std::uint64_t end = l.end;
      if (i + 1 == b.line_end) {
        while (end > l.start && helpers::is_space_or_tab(text_[end - 1])) --end;
      }
      if (i > b.line_begin) {
        const Line& prev = tree_.lines[i - 1];
        source_.append_line_break(prev.end, prev.eol_end);
      }
      source_.append(text_.substr(l.start, end - l.start), l.start);
    }
  }

  void paragraph(std::uint32_t index) {
    const Block& b = tree_.blocks[index];
    sink_.push(open_event(b, Tag::paragraph));
    add_lines(b);
    std::size_t begin = 0;
    const Block* parent = b.parent != kNone ? &tree_.blocks[b.parent] : nullptr;
    const std::string& c = source_.content();
    // A task marker needs the paragraph to be its item's first child and to start with "[ ]",
    // "[x]" or "[X]" followed by a space, tab or newline. E.g. "[x] done": the marker covers
    // offsets 0 to 3, begin moves to 4 and inline parsing sees "done".
    if (parent && parent->type == BlockType::item && parent->first_child == index && c.size() >= 4 &&
        c[0] == '[' && (c[1] == ' ' || c[1] == 'x' || c[1] == 'X') && c[2] == ']' &&
        (c[3] == ' ' || c[3] == '\t' || c[3] == '\n')) {
      Event marker;
      marker.kind = EventKind::task_list_marker;
      marker.checked = c[1] != ' ';
      marker.start = source_.map_start(0);
      marker.end = source_.map_end(3);
      sink_.push(marker);
      begin = 3;
      while (begin < c.size() && (c[begin] == ' ' || c[begin] == '\t')) ++begin;
    }
    inlines_.parse(source_, begin, sink_);
    sink_.push(end_of(open_event(b, Tag::paragraph)));
  }

  void heading(const Block& b) {
    add_lines(b);
    helpers::HeadingAttributes attributes;
    // Truncating to `keep` keeps the attribute text out of the inline pass; the id and classes
    // ride on the open event.
    std::size_t keep = helpers::strip_heading_attributes(source_.content(), !b.setext, &attributes);
    source_.truncate(keep);
    Event e = open_event(b, Tag::heading);
    e.number = b.level;
    sink_.push(e, attributes.id, attributes.classes);
    inlines_.parse(source_, 0, sink_);
    sink_.push(end_of(e));
  }

  void single_line_inlines(const Block& b) {
    add_lines(b);
    inlines_.parse(source_, 0, sink_);
  }

  void code_block(const Block& b) {
    Event e = open_event(b, Tag::code_block);
    e.fenced = b.fenced;
    std::string info;
    // Only fenced blocks have an info string, with escapes and references resolved.
    if (b.fenced)
      helpers::append_unescaped(info, text_.substr(b.info_start, b.info_end - b.info_start));
    sink_.push(e, info);
    raw_lines(b, EventKind::text);
    sink_.push(end_of(e));
  }

  void html_block(const Block& b) {
    Event e = open_event(b, Tag::html_block);
    sink_.push(e);
    raw_lines(b, EventKind::html);
    sink_.push(end_of(e));
  }

  void raw_lines(const Block& b, EventKind kind) {
    std::string line;
    for (std::uint32_t i = b.line_begin; i < b.line_end; ++i) {
      const Line& l = tree_.lines[i];
      // Each line gets its virtual_spaces as leading spaces and ends in `\n` whatever its own line
      // ending was; with virtual spaces the event starts one byte earlier.
      line.assign(l.virtual_spaces, ' ');
      line.append(text_.substr(l.start, l.end - l.start));
      line.push_back('\n');
      Event t;
      t.kind = kind;
      t.start = l.virtual_spaces > 0 ? l.start - 1 : l.start;
      t.end = l.eol_end;
      sink_.push(t, line);
    }
  }

  void table_cells(const Line& l, const Block& b, std::size_t line_offset) {
    std::string_view row = text_.substr(l.start, l.end - l.start);
    std::vector<helpers::CellRange> cells = helpers::split_table_row(row);
    // Cells past the column count are dropped, and a short row yields fewer cell events, not
    // padding.
    std::size_t count = std::min<std::size_t>(cells.size(), b.columns);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t a = l.start + cells[i].start;
      std::uint64_t z = l.start + cells[i].end;
      Event cell = sink_.start(Tag::table_cell, a, z);
      cell.alignment = tree_.alignments[b.columns_begin + i];
      sink_.push(cell);
      source_.clear();
      std::uint64_t piece = a;
      // Each `\|` loses its backslash by splitting the content into pieces around it, so the
      // inline parser sees a plain pipe with offsets still mapped; e.g. "a\|b" gives "a" and "|b".
      for (std::uint64_t k = a; k < z; ++k) {
        if (text_[k] == '\\' && k + 1 < z && text_[k + 1] == '|') {
          source_.append(text_.substr(piece, k - piece), piece);
          piece = k + 1;
          ++k;
        }
      }
      source_.append(text_.substr(piece, z - piece), piece);
      inlines_.parse(source_, 0, sink_);
      sink_.push(end_of(cell));
    }
    (void)line_offset;
  }

  void table(const Block& b) {
    Event t = open_event(b, Tag::table);
    sink_.push(t);
    const Line& head = tree_.lines[b.line_begin];
    Event h = sink_.start(Tag::table_head, head.start, head.eol_end);
    sink_.push(h);
    table_cells(head, b, 0);
    sink_.push(end_of(h));
    // The line after the head is the delimiter row, so body rows start two lines in.
    for (std::uint32_t i = b.line_begin + 2; i < b.line_end; ++i) {
      const Line& l = tree_.lines[i];
      Event r = sink_.start(Tag::table_row, l.start, l.eol_end);
      sink_.push(r);
      table_cells(l, b, 0);
      sink_.push(end_of(r));
    }
    sink_.push(end_of(t));
  }

  std::string_view text_;
  const BlockTree& tree_;
  helpers::EventSink sink_;
  helpers::InlineParser inlines_;
  InlineSource source_;
};

}  // namespace

EventList parse_events(std::string_view text) {
  BlockTree tree = helpers::parse_blocks(text);
  // The Emitter holds a reference to `tree`, which lives until run returns.
  return Emitter(text, tree).run();
}

}  // namespace vorlen::commonmark
