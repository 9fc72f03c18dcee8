// Heading lookup for fragments: one table per pass, the case-blind pass keyed by ASCII-lowered text and slug.
#include "memory/graph/helpers/heading_targets.hpp"

namespace vorlen::memory::graph::heading_targets {

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

HeadingTable::HeadingTable(const markdown::ParsedMarkdown& document) : document_(document) {
  const auto& headings = document.headings;
  folded_keys_.reserve(headings.size() * 2);
  for (std::size_t i = 0; i < headings.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    text_[headings[i].text].push_back(index);
    slug_[headings[i].slug].push_back(index);
    folded_keys_.push_back(ascii_lowercase(headings[i].text));
    folded_keys_.push_back(ascii_lowercase(headings[i].slug));
  }
  // Keys are taken only after the vector stopped growing, so the views stay valid.
  for (std::size_t i = 0; i < headings.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    const auto add = [&](std::string_view key) {
      auto& list = folded_[key];
      // A heading whose text and slug fold alike is listed once.
      if (list.empty() || list.back() != index) list.push_back(index);
    };
    add(folded_keys_[2 * i]);
    add(folded_keys_[2 * i + 1]);
  }
  for (const markdown::MarkdownSection& section : document.sections) {
    section_by_heading_.try_emplace(section.heading_ordinal, section.ordinal);
  }
}

std::span<const std::uint32_t> HeadingTable::resolve(std::string_view fragment) const {
  if (const auto found = text_.find(fragment); found != text_.end()) return found->second;
  if (const auto found = slug_.find(fragment); found != slug_.end()) return found->second;
  const std::string folded = ascii_lowercase(fragment);
  if (const auto found = folded_.find(folded); found != folded_.end()) return found->second;
  return {};
}

std::optional<std::uint64_t> HeadingTable::section_of(std::uint64_t heading_ordinal) const {
  const auto found = section_by_heading_.find(heading_ordinal);
  if (found == section_by_heading_.end()) return std::nullopt;
  return found->second;
}

}  // namespace vorlen::memory::graph::heading_targets
