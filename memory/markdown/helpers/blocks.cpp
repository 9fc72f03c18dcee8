// Code blocks from the parser's code-block events; the code is the text the parser reports inside.
#include "memory/markdown/helpers/blocks.hpp"

#include <optional>
#include <string>

#include "memory/markdown/helpers/unicode.hpp"

namespace vorlen::memory::markdown::blocks {
namespace {

using commonmark::EventKind;
using commonmark::Tag;

// The first word of an info string (which is trimmed, so it starts with one).
std::string first_word(std::string_view info) {
  // Scans by decoded code point and stops at the first white space, so "rust ignore" gives "rust"
  // and an info string without white space is returned whole; invalid byte sequences never count
  // as white space and stay in the word.
  std::size_t at = 0;
  while (at < info.size()) {
    const unicode::Decoded d = unicode::decode(info, at);
    if (d.valid && unicode::is_white_space(d.code_point)) break;
    at += d.length;
  }
  return std::string(info.substr(0, at));
}

}  // namespace

// Only the open block is tracked: a code-block start event creates it and records the start
// event's byte range, text events while it is open append to its code, and the matching end event
// completes and emits it. Text events outside an open block are ignored.
std::vector<MarkdownCodeBlock> extract(std::string_view text, std::span<const commonmark::Event> events,
                                       const LineIndex& lines) {
  std::vector<MarkdownCodeBlock> out;
  std::optional<MarkdownCodeBlock> open;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  for (const commonmark::Event& e : events) {
    if (e.kind == EventKind::start && e.tag == Tag::code_block) {
      open.emplace();
      start = e.start;
      end = e.end;
      if (e.fenced) {
        open->kind = MarkdownCodeBlockKind::Fenced;
        const std::string_view info = unicode::trim(e.text);
        if (!info.empty()) open->info_string = std::string(info);
      } else {
        open->kind = MarkdownCodeBlockKind::Indented;
      }
    } else if (e.kind == EventKind::text && open) {
      open->code.append(e.text);
    } else if (e.kind == EventKind::end && e.tag == Tag::code_block && open) {
      // The language exists only when the fence carried a non-empty trimmed info string; indented
      // blocks never get one.
      if (open->info_string) open->language = first_word(*open->info_string);
      open->raw_markdown = std::string(unicode::valid_slice(text, start, end));
      open->source_line = lines.line_number(start);
      set_span(*open, lines.source_range(start, end));
      // Ordinals are 1-based and follow the order of end events, so the first block closed is 1.
      open->ordinal = out.size() + 1;
      out.push_back(std::move(*open));
      open.reset();
    }
  }
  return out;
}

}  // namespace vorlen::memory::markdown::blocks
