// The headings a link fragment names in one target document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/graph/helpers/key_index.hpp"
#include "memory/markdown/models.hpp"

namespace vorlen::memory::graph::heading_targets {

// Lookup tables over one document's headings and sections, which must
// outlive them; worth building only for a document with many headings.
class HeadingTable {
 public:
  explicit HeadingTable(const markdown::ParsedMarkdown& document);

  const KeyIndex& text() const { return text_; }
  const KeyIndex& slug() const { return slug_; }
  const KeyIndex& folded() const { return folded_; }
  std::optional<std::uint64_t> section_of(std::uint64_t heading_ordinal) const;

 private:
  std::vector<std::string> folded_keys_;  // owns the keys of folded_
  KeyIndex text_;
  KeyIndex slug_;
  KeyIndex folded_;  // text and slug with ASCII letters lowered
  std::vector<std::pair<std::uint64_t, std::uint64_t>> section_by_heading_;  // sorted by heading ordinal
};

// Below this many headings a document is searched directly: a handful of
// comparisons costs less than building tables.
inline constexpr std::size_t kTableThreshold = 16;

// Indices into the document's headings, in heading order, from the first of
// three passes that matches: text byte for byte, slug byte for byte, then text
// or slug with ASCII letters compared without regard to case. `table` is the
// document's table, or null to search directly.
void resolve(const markdown::ParsedMarkdown& document, const HeadingTable* table, std::string_view fragment,
             std::vector<std::uint32_t>& out);

// The ordinal of the first section that the heading opens, if any.
std::optional<std::uint64_t> section_of(const markdown::ParsedMarkdown& document, const HeadingTable* table,
                                        std::uint64_t heading_ordinal);

std::string ascii_lowercase(std::string_view text);

}  // namespace vorlen::memory::graph::heading_targets
