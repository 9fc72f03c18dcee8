// The inline pass over one leaf's content: code spans, emphasis, links, raw HTML, footnote references.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commonmark/helpers/block_tree.hpp"
#include "commonmark/helpers/event_sink.hpp"
#include "commonmark/helpers/link_syntax.hpp"

namespace vorlen::commonmark::helpers {

// The content of a leaf block as one string, with the map from its bytes back to the source:
// content lines are joined by single line feeds, each standing for its line ending.
class InlineSource {
 public:
  void clear();
  // Appends source bytes [start, start + text.size()) as they are.
  void append(std::string_view text, std::uint64_t start);
  // Appends the line feed that joins two lines; it stands for the source bytes [start, end).
  void append_line_break(std::uint64_t start, std::uint64_t end);
  // Drops the content from `length` on.
  void truncate(std::size_t length);
  const std::string& content() const { return content_; }
  std::uint64_t map_start(std::size_t offset) const;
  std::uint64_t map_end(std::size_t offset) const;

 private:
  struct Segment {
    std::size_t content_start;
    std::uint64_t source_start;
    std::size_t content_length;
    std::uint64_t source_length;
  };
  const Segment* find(std::size_t offset) const;

  std::string content_;
  std::vector<Segment> segments_;
};

class InlineParser {
 public:
  InlineParser(std::string_view source, const BlockTree& tree) : source_(source), tree_(tree) {}
  // Parses `in.content()` from `begin` and appends its events to `sink`.
  void parse(const InlineSource& in, std::size_t begin, EventSink& sink);

 private:
  enum class NodeType : std::uint8_t {
    text, soft_break, hard_break, code, html, footnote_reference,
    emphasis, strong, strikethrough, link, image,
  };
  struct Node {
    NodeType type = NodeType::text;
    LinkKind link_kind = LinkKind::inline_link;
    std::uint32_t parent = kNone, first_child = kNone, last_child = kNone, prev = kNone, next = kNone;
    std::size_t start = 0, end = 0;  // content offsets
    std::size_t text_offset = 0, text_length = 0;  // in scratch_
    std::size_t title_offset = 0, title_length = 0;
  };
  struct Delimiter {
    std::uint32_t node;
    char ch;
    std::size_t count;
    std::size_t original;
    bool can_open;
    bool can_close;
    std::uint32_t prev = kNone;
    std::uint32_t next = kNone;
  };
  struct Bracket {
    std::uint32_t node;
    std::size_t position;  // content offset after `[`
    std::uint32_t previous_delimiter;
    std::uint32_t prev;
    bool image;
    bool active = true;
    bool bracket_after = false;
  };

  std::uint32_t new_node(NodeType type, std::size_t start, std::size_t end);
  std::uint32_t add_text(std::size_t start, std::size_t end, std::string_view text);
  void add_plain_text(std::size_t start, std::size_t end, std::string_view text);
  void append_root(std::uint32_t node);
  void insert_after(std::uint32_t at, std::uint32_t node);
  void detach(std::uint32_t node);
  void append_child(std::uint32_t parent, std::uint32_t node);
  std::size_t store(std::string_view s);

  void parse_backticks();
  void parse_backslash();
  void parse_entity();
  void parse_angle();
  void parse_delimiters(char c);
  void parse_open_bracket(bool image);
  void parse_close_bracket();
  void parse_newline();
  void parse_plain_text();

  void remove_delimiter(std::uint32_t d);
  void process_emphasis(std::uint32_t stack_bottom);
  std::uint32_t insert_emphasis(std::uint32_t opener, std::uint32_t closer);
  void emit(const InlineSource& in, EventSink& sink);

  std::string_view source_;
  const BlockTree& tree_;
  const InlineSource* in_ = nullptr;
  std::string_view s_;
  std::size_t pos_ = 0;
  std::vector<Node> nodes_;
  std::uint32_t root_first_ = kNone, root_last_ = kNone;
  std::uint32_t plain_last_ = kNone;  // the last node made by add_plain_text
  std::vector<Delimiter> delimiters_;
  std::uint32_t last_delimiter_ = kNone;
  std::vector<Bracket> brackets_;
  std::uint32_t last_bracket_ = kNone;
  std::string scratch_;
  // Every backtick run from the first opener on, as (length, offset) in ascending order,
  // made when the first opener is seen: a closer is found by one binary search, so runs
  // of many lengths cost no rescans.
  struct BacktickRun {
    std::size_t length;
    std::size_t offset;
  };
  static bool run_before(const BacktickRun& a, const BacktickRun& b);
  bool backtick_runs_indexed_ = false;
  std::vector<BacktickRun> backtick_runs_;
  HtmlScanMemo html_memo_;
};

}  // namespace vorlen::commonmark::helpers
