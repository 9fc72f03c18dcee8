// The block tree that the block pass builds: blocks in an arena, their content lines, definitions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commonmark/events.hpp"
#include "commonmark/helpers/reference_map.hpp"

namespace vorlen::commonmark::helpers {

enum class BlockType : std::uint8_t {
  document,
  block_quote,
  list,
  item,
  footnote_definition,
  definition_list,
  definition_title,
  definition,
  paragraph,
  heading,
  code_block,
  html_block,
  thematic_break,
  table,
};

inline constexpr std::uint32_t kNone = UINT32_MAX;

// One line of a leaf block's content: the source bytes [start, end), then its line ending up
// to eol_end. `virtual_spaces` are the columns of a partly consumed tab that precede start.
struct Line {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t eol_end = 0;
  std::uint8_t virtual_spaces = 0;
};

struct Block {
  BlockType type = BlockType::document;
  bool open = true;
  bool removed = false;
  bool last_line_blank = false;
  bool fenced = false;
  bool setext = false;
  bool tight = false;
  bool ordered = false;
  bool info_only = false;  // the opening line of a fenced block carries only its info string
  char delimiter = 0;      // list bullet or '.'/')'; fence character of a code block
  std::uint8_t level = 0;
  std::uint8_t html_type = 0;
  std::uint8_t fence_offset = 0;
  std::uint32_t fence_length = 0;
  AlertKind alert = AlertKind::none;
  std::uint32_t marker_offset = 0;
  std::uint32_t padding = 0;
  std::uint64_t number = 0;
  std::uint32_t parent = kNone;
  std::uint32_t first_child = kNone;
  std::uint32_t last_child = kNone;
  std::uint32_t prev = kNone;
  std::uint32_t next = kNone;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t line_begin = 0;
  std::uint32_t line_end = 0;
  std::uint64_t info_start = 0;  // info string of a code block, label of a footnote definition
  std::uint64_t info_end = 0;
  std::uint64_t opened_on_line = 0;
  std::uint32_t columns_begin = 0;  // alignments of a table
  std::uint32_t columns = 0;
};

struct BlockTree {
  std::vector<Block> blocks;  // blocks[0] is the document
  std::vector<Line> lines;
  std::vector<Alignment> alignments;
  ReferenceMap references;
  std::unordered_map<std::string, std::uint32_t> footnotes;         // by normalised label
};

// The block pass over the whole text: containers, leaves with their content lines, link
// reference definitions and footnote definitions.
BlockTree parse_blocks(std::string_view text);

// Parses link reference definitions at the start of `content` (a paragraph's lines joined
// by line feeds), adding new ones to `references`; returns how many bytes they take.
std::size_t parse_reference_definitions(std::string_view content,
                                        ReferenceMap& references);

}  // namespace vorlen::commonmark::helpers
