// The steps of document assembly that join several extractors' results: list-item sections and link normalisation.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "memory/markdown/models.hpp"

namespace vorlen::memory::markdown::assembly {

// The preamble's bounds: from the end of the first level-1 heading (0 without
// one) to the start of the first later heading of level 2 or more (the text
// length without one).
struct PreambleBounds {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
PreambleBounds preamble_bounds(std::span<const MarkdownHeading> headings, std::uint64_t text_length);

// Sets every item's section_ordinal: the first section holding its start, else
// 0 inside the preamble bounds, else none.
void assign_sections(std::vector<MarkdownListItem>& items, std::span<const MarkdownSection> sections,
                     const PreambleBounds& preamble);

// Sorts the links stably by range, drops neighbours with the same range and
// syntax kind, numbers them 1 to n and gives each the ordinal and relationship
// of the innermost list item holding it.
void normalize_links(std::vector<MarkdownLink>& links, std::span<const MarkdownListItem> items);

}  // namespace vorlen::memory::markdown::assembly
