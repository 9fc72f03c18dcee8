// The headings a link fragment names in one target document, through lookup tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "memory/markdown/models.hpp"

namespace vorlen::memory::graph::heading_targets {

// Tables over one document's headings and sections, which must outlive them.
class HeadingTable {
 public:
  explicit HeadingTable(const markdown::ParsedMarkdown& document);

  // Indices into the document's headings, in heading order, from the first of
  // three passes that matches: text byte for byte, slug byte for byte, then
  // text or slug with ASCII letters compared without regard to case.
  std::span<const std::uint32_t> resolve(std::string_view fragment) const;

  // The ordinal of the first section that the heading opens, if any.
  std::optional<std::uint64_t> section_of(std::uint64_t heading_ordinal) const;

  const markdown::MarkdownHeading& heading(std::uint32_t index) const { return document_.headings[index]; }

 private:
  using Table = std::unordered_map<std::string_view, std::vector<std::uint32_t>>;
  const markdown::ParsedMarkdown& document_;
  Table text_;
  Table slug_;
  std::vector<std::string> folded_keys_;  // owns the keys of folded_
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> folded_;
  std::unordered_map<std::uint64_t, std::uint64_t> section_by_heading_;
};

std::string ascii_lowercase(std::string_view text);

}  // namespace vorlen::memory::graph::heading_targets
