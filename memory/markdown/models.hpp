// Records of the Markdown model: a parsed document and the headings, sections, items, blocks, links and tags in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory/markdown/types.hpp"

namespace vorlen::memory::markdown {

// A byte range (end exclusive) with its 1-based lines (end line exclusive; equal
// to the start line for an empty range).
struct SourceSpan {
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  std::uint64_t start_line = 1;
  std::uint64_t end_line = 1;

  friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};

struct MarkdownHeading {
  std::string text;  // inline text, trimmed
  std::string slug;
  // The texts of the enclosing headings, outermost first, ending with this one's.
  std::vector<std::string> heading_path;
  std::string raw_markdown;
  std::optional<std::string> phase_key;
  std::optional<std::string> phase_title;
  std::uint64_t ordinal = 0;  // 1 to n over every heading, the title included
  std::uint8_t level = 1;     // 1 to 6
  SemanticKind semantic_kind = SemanticKind::None;
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  std::uint64_t start_line = 1;
  std::uint64_t end_line = 1;

  friend bool operator==(const MarkdownHeading&, const MarkdownHeading&) = default;
};

// One heading's stretch of the document, up to the next heading of any level.
// Level, text, slug, kind and phase fields are read from the heading.
struct MarkdownSection {
  std::vector<std::string> heading_path;
  std::string raw_markdown;
  std::string plain_text;
  std::uint64_t ordinal = 0;  // 1 to n; 0 is the preamble, which is not listed
  std::uint64_t heading_ordinal = 0;
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  std::uint64_t start_line = 1;
  std::uint64_t end_line = 1;

  friend bool operator==(const MarkdownSection&, const MarkdownSection&) = default;
};

struct MarkdownListItem {
  std::uint64_t ordinal = 0;  // start order: a parent before its children
  std::optional<std::uint64_t> section_ordinal;
  std::optional<std::uint64_t> parent_ordinal;
  ListItemKind kind = ListItemKind::Unordered;
  std::uint64_t nesting_depth = 0;
  std::optional<std::uint64_t> ordered_number;
  // The item's source with trailing white space removed is the document's
  // text from start_byte to here (lists::raw_markdown gives it). An offset
  // rather than a copy: a nested item's source lies inside its parent's, so
  // copies would grow with the square of the nesting depth.
  std::uint64_t raw_end_byte = 0;
  std::string plain_text;
  std::uint64_t source_line = 1;
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  std::uint64_t start_line = 1;
  std::uint64_t end_line = 1;
  // Present together or absent together.
  std::optional<std::string> checkbox_raw;
  std::optional<CheckboxState> checkbox_state;
  std::optional<std::string> leading_key;
  RelationshipKind relationship_kind = RelationshipKind::None;

  friend bool operator==(const MarkdownListItem&, const MarkdownListItem&) = default;
};

struct MarkdownCodeBlock {
  std::optional<std::string> info_string;
  std::optional<std::string> language;
  std::string code;
  std::string raw_markdown;
  std::uint64_t ordinal = 0;
  std::uint64_t source_line = 1;
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  std::uint64_t start_line = 1;
  std::uint64_t end_line = 1;
  MarkdownCodeBlockKind kind = MarkdownCodeBlockKind::Fenced;

  friend bool operator==(const MarkdownCodeBlock&, const MarkdownCodeBlock&) = default;
};

struct MarkdownLink {
  std::uint64_t ordinal = 0;
  std::optional<std::uint64_t> list_item_ordinal;
  LinkSyntaxKind syntax_kind = LinkSyntaxKind::Markdown;
  std::string target;  // may be empty
  std::optional<std::string> alias;
  std::optional<std::string> display_text;
  std::optional<std::string> heading_fragment;
  RelationshipKind relationship_kind = RelationshipKind::None;
  std::string raw_source;
  std::uint64_t source_line = 1;
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  std::uint64_t start_line = 1;
  std::uint64_t end_line = 1;

  friend bool operator==(const MarkdownLink&, const MarkdownLink&) = default;
};

struct MarkdownTag {
  std::uint64_t ordinal = 0;
  std::string name;        // the word after "#", as written
  std::string raw_source;  // "#" and the word
  std::uint64_t source_line = 1;
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  std::uint64_t start_line = 1;
  std::uint64_t end_line = 1;

  friend bool operator==(const MarkdownTag&, const MarkdownTag&) = default;
};

// One document parsed; it owns every text and holds no view into the input.
struct ParsedMarkdown {
  std::string source;
  std::string plain_text;
  std::optional<std::string> title;
  std::string preamble_raw_markdown;
  std::string preamble_plain_text;
  std::vector<MarkdownHeading> headings;
  std::vector<MarkdownSection> sections;
  std::vector<MarkdownListItem> list_items;
  std::vector<MarkdownCodeBlock> code_blocks;
  std::vector<MarkdownLink> links;
  std::vector<MarkdownTag> tags;

  friend bool operator==(const ParsedMarkdown&, const ParsedMarkdown&) = default;
};

// Copies a span into the four position fields every record has.
template <typename Record>
void set_span(Record& record, const SourceSpan& span) {
  record.start_byte = span.start_byte;
  record.end_byte = span.end_byte;
  record.start_line = span.start_line;
  record.end_line = span.end_line;
}

}  // namespace vorlen::memory::markdown
