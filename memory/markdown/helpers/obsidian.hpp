// The system's own scanner: wikilinks, embeds, bare URLs and tags outside code, parser links, front matter and comments.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "commonmark/events.hpp"
#include "memory/markdown/helpers/line_index.hpp"
#include "memory/markdown/models.hpp"

namespace vorlen::memory::markdown::obsidian {

struct Scan {
  std::vector<MarkdownLink> links;  // wikilinks and embeds in scan order, then bare URLs
  std::vector<MarkdownTag> tags;
};

// `events` are the parser's events for the same text; they give the code and link ranges that are masked.
Scan extract(std::string_view text, std::span<const commonmark::Event> events, const LineIndex& lines);

}  // namespace vorlen::memory::markdown::obsidian
