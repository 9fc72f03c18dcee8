// Heading lookup for fragments: three passes, over tables for documents with many headings, else directly.
#include "memory/graph/helpers/heading_targets.hpp"

#include <algorithm>

namespace vorlen::memory::graph::heading_targets {
namespace {

// Only the ASCII letters A to Z are folded. Every other byte, including each byte of a multibyte
// UTF-8 letter, must match exactly, so "Setup" equals "SETUP" but "É" never equals "é". Folding
// keeps the length, so unequal sizes can return early.
bool ascii_blind_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Appends and never clears. `resolve` calls it only while `out` is empty, so each pass starts from
// nothing and the indices come out in heading order.
template <typename Predicate>
void matching(const std::vector<markdown::MarkdownHeading>& headings, Predicate&& predicate,
              std::vector<std::uint32_t>& out) {
  for (std::size_t i = 0; i < headings.size(); ++i) {
    if (predicate(headings[i])) out.push_back(static_cast<std::uint32_t>(i));
  }
}

}  // namespace

// Returns a folded copy of the same length. The table's folded keys therefore agree with the
// direct pass's `ascii_blind_equal`.
std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

HeadingTable::HeadingTable(const markdown::ParsedMarkdown& document) {
  const auto& headings = document.headings;
  std::vector<std::pair<std::string_view, std::uint32_t>> texts;
  std::vector<std::pair<std::string_view, std::uint32_t>> slugs;
  texts.reserve(headings.size());
  slugs.reserve(headings.size());
  folded_keys_.reserve(headings.size() * 2);
  for (std::size_t i = 0; i < headings.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    texts.emplace_back(headings[i].text, index);
    slugs.emplace_back(headings[i].slug, index);
    // Heading i's folded text sits at 2*i and its folded slug at 2*i+1; the second loop relies on
    // this layout.
    folded_keys_.push_back(ascii_lowercase(headings[i].text));
    folded_keys_.push_back(ascii_lowercase(headings[i].slug));
  }
  // These keys view the document's own heading strings, which is why the document must outlive the
  // table.
  text_ = KeyIndex(texts);
  slug_ = KeyIndex(slugs);
  // A heading whose text and slug fold alike is listed once under that key.
  std::vector<std::pair<std::string_view, std::uint32_t>> folded;
  folded.reserve(folded_keys_.size());
  for (std::size_t i = 0; i < headings.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    folded.emplace_back(folded_keys_[2 * i], index);
    // Without this check, a heading "Setup" with slug "setup" would be listed as [i, i], and
    // `resolve` would report two matches as ambiguous.
    if (folded_keys_[2 * i + 1] != folded_keys_[2 * i]) folded.emplace_back(folded_keys_[2 * i + 1], index);
  }
  // The views point into `folded_keys_`, which must not change after this line.
  folded_ = KeyIndex(folded);
  for (const markdown::MarkdownSection& section : document.sections) {
    section_by_heading_.emplace_back(section.heading_ordinal, section.ordinal);
  }
  // Stable, so the first section of a heading stays first.
  std::stable_sort(section_by_heading_.begin(), section_by_heading_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Relies on the sort done in the constructor. `lower_bound` lands on the first entry for the
// ordinal, which the stable sort keeps as the first section in document order.
std::optional<std::uint64_t> HeadingTable::section_of(std::uint64_t heading_ordinal) const {
  const auto it = std::lower_bound(section_by_heading_.begin(), section_by_heading_.end(), heading_ordinal,
                                   [](const auto& entry, std::uint64_t ordinal) { return entry.first < ordinal; });
  if (it == section_by_heading_.end() || it->first != heading_ordinal) return std::nullopt;
  return it->second;
}

void resolve(const markdown::ParsedMarkdown& document, const HeadingTable* table, std::string_view fragment,
             std::vector<std::uint32_t>& out) {
  out.clear();
  if (table != nullptr) {
    std::span<const std::uint32_t> found = table->text().find(fragment);
    if (found.empty()) found = table->slug().find(fragment);
    // The folded pass lowers only the fragment here, because the table's keys were lowered when it
    // was built. Each key's positions are in insertion order, which is heading order, so both
    // paths give the same list.
    if (found.empty()) found = table->folded().find(ascii_lowercase(fragment));
    out.assign(found.begin(), found.end());
    return;
  }
  const auto& headings = document.headings;
  // The direct path runs the same three passes with plain comparisons and stops at the first pass
  // that finds anything.
  matching(headings, [&](const markdown::MarkdownHeading& h) { return h.text == fragment; }, out);
  if (!out.empty()) return;
  matching(headings, [&](const markdown::MarkdownHeading& h) { return h.slug == fragment; }, out);
  if (!out.empty()) return;
  matching(
      headings,
      [&](const markdown::MarkdownHeading& h) {
        return ascii_blind_equal(h.text, fragment) || ascii_blind_equal(h.slug, fragment);
      },
      out);
}

std::optional<std::uint64_t> section_of(const markdown::ParsedMarkdown& document, const HeadingTable* table,
                                        std::uint64_t heading_ordinal) {
  // Both paths give the first section, in `document.sections` order, whose heading ordinal
  // matches.
  if (table != nullptr) return table->section_of(heading_ordinal);
  for (const markdown::MarkdownSection& section : document.sections) {
    if (section.heading_ordinal == heading_ordinal) return section.ordinal;
  }
  return std::nullopt;
}

}  // namespace vorlen::memory::graph::heading_targets
