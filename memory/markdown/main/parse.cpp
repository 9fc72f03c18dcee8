// Parsing one memory document: one CommonMark parse whose events every extractor reads, then assembly.
#include "memory/markdown/main/parse.hpp"

#include "commonmark/parse_events.hpp"
#include "memory/markdown/helpers/assembly.hpp"
#include "memory/markdown/helpers/blocks.hpp"
#include "memory/markdown/helpers/headings.hpp"
#include "memory/markdown/helpers/line_index.hpp"
#include "memory/markdown/helpers/links.hpp"
#include "memory/markdown/helpers/lists.hpp"
#include "memory/markdown/helpers/obsidian.hpp"
#include "memory/markdown/helpers/text.hpp"

namespace vorlen::memory::markdown {

ParsedMarkdown parse(std::string_view text) {
  // The parser is deterministic, so every extractor reading this one event
  // list sees what a parse of its own would give. The plain texts of the
  // sections and the preamble are those of their slices parsed on their own;
  // they are read from these events too where that gives the same text.
  const commonmark::EventList parsed = commonmark::parse_events(text);
  const auto events = parsed.events();
  const LineIndex lines(text);

  ParsedMarkdown out;
  out.headings = headings::extract(text, events, lines);
  for (const MarkdownHeading& heading : out.headings) {
    if (heading.level != 1) continue;
    if (!heading.text.empty()) out.title = heading.text;
    break;
  }
  const headings::SharedEvents shared = headings::shared_events(text, events);
  headings::Preamble preamble = headings::preamble(text, out.headings, shared);
  out.preamble_raw_markdown = std::move(preamble.raw_markdown);
  out.preamble_plain_text = std::move(preamble.plain_text);
  out.sections = headings::sections(text, out.headings, lines, shared);
  out.list_items = lists::extract(text, events, lines);
  assembly::assign_sections(out.list_items, out.sections, assembly::preamble_bounds(out.headings, text.size()));
  out.code_blocks = blocks::extract(text, events, lines);
  out.links = links::extract(text, events, lines);
  obsidian::Scan scan = obsidian::extract(text, events, lines);
  out.links.insert(out.links.end(), std::make_move_iterator(scan.links.begin()),
                   std::make_move_iterator(scan.links.end()));
  assembly::normalize_links(out.links, out.list_items);
  out.tags = std::move(scan.tags);
  out.source = std::string(text);
  out.plain_text = text::plain_text(events);
  return out;
}

}  // namespace vorlen::memory::markdown
