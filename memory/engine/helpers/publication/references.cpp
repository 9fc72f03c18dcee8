// Link and tag rows, each placed in the section that holds its start.
#include "memory/engine/helpers/publication/references.hpp"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "memory/graph/helpers/key_index.hpp"
#include "memory/markdown/helpers/assembly.hpp"

namespace vorlen::memory::engine::references {
namespace {

using Outcome = support::Result<std::uint64_t, MemoryIndexError>;

// An empty text becomes no value instead of an empty string.
std::optional<std::string_view> optional_text(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The resolutions of one document, by link ordinal; of several with one
// ordinal the first in list order.
class ResolutionsByOrdinal {
 public:
  // Both `resolved` and the positions are held by reference, so they must outlive this object.
  // Each position is an index into `resolved`.
  ResolutionsByOrdinal(const std::vector<graph::ResolvedLink>& resolved, std::span<const std::uint32_t> positions)
      : resolved_(resolved), positions_(positions) {
    // A document's few links are scanned; many are sorted once, so that a
    // document's links never cost the product of their number.
    if (positions.size() <= kScanned) return;
    by_ordinal_.assign(positions.begin(), positions.end());
    // A stable sort keeps list order among equal ordinals. The binary search therefore finds the
    // same entry the scan would.
    std::stable_sort(by_ordinal_.begin(), by_ordinal_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return resolved[a].ordinal < resolved[b].ordinal; });
  }

  const graph::ResolvedLink* first_with(std::uint64_t ordinal) const {
    // An empty sorted copy means 16 or fewer positions, including none, and these are scanned in
    // list order.
    if (by_ordinal_.empty()) {
      for (const std::uint32_t i : positions_) {
        if (resolved_[i].ordinal == ordinal) return &resolved_[i];
      }
      return nullptr;
    }
    // This finds the first index whose ordinal is not below the one sought. With ordinals [1, 3,
    // 3, 5] and ordinal 3, it lands on the earlier 3.
    const auto found = std::lower_bound(by_ordinal_.begin(), by_ordinal_.end(), ordinal,
                                        [&](std::uint32_t i, std::uint64_t o) { return resolved_[i].ordinal < o; });
    // No resolution with this ordinal gives nullptr, which insert_links reports as an error.
    if (found == by_ordinal_.end() || resolved_[*found].ordinal != ordinal) return nullptr;
    return &resolved_[*found];
  }

 private:
  // This is the largest number of positions searched by a linear scan.
  static constexpr std::size_t kScanned = 16;
  const std::vector<graph::ResolvedLink>& resolved_;
  std::span<const std::uint32_t> positions_;
  std::vector<std::uint32_t> by_ordinal_;
};

}  // namespace

SectionPlacement::SectionPlacement(const markdown::ParsedMarkdown& parsed) : parsed_(parsed) {
  const auto bounds = markdown::assembly::preamble_bounds(parsed.headings, parsed.source.size());
  preamble_start_ = bounds.start;
  preamble_end_ = bounds.end;
  // The loop stops at the first pair that breaks the order. For example, [0,10) then [10,25) stays
  // ordered, but [0,30) then [10,20) falls back to the scan.
  for (std::size_t i = 1; i < parsed.sections.size() && ordered_; ++i) {
    const auto& previous = parsed.sections[i - 1];
    ordered_ = previous.start_byte <= previous.end_byte && previous.end_byte <= parsed.sections[i].start_byte;
  }
}

std::optional<std::uint64_t> SectionPlacement::section_of(std::uint64_t position) const {
  const auto& sections = parsed_.sections;
  if (ordered_) {
    // The last section starting at or before the position is the only candidate.
    auto after = std::upper_bound(sections.begin(), sections.end(), position,
                                  [](std::uint64_t p, const markdown::MarkdownSection& s) { return p < s.start_byte; });
    // The candidate must still contain the position. With [0,10) and [20,30), position 15 finds
    // [0,10) as the candidate, fails 15 < 10, and goes on to the preamble check.
    if (after != sections.begin() && position < std::prev(after)->end_byte) return std::prev(after)->ordinal;
  } else {
    // On unordered sections the first containing section in list order wins.
    for (const auto& section : sections) {
      if (section.start_byte <= position && position < section.end_byte) return section.ordinal;
    }
  }
  // The preamble is tried only after the sections, so a section covering the same byte takes
  // precedence. Its ordinal is 0.
  if (preamble_start_ <= position && position < preamble_end_) return std::uint64_t{0};
  return std::nullopt;
}

Outcome insert_tags(sqlite::Connection& connection, const corpus::MemoryCorpus& batch) {
  auto cached = connection.cached(kInsertTag);
  if (!cached) return support::err(sqlite_error(context::prepare_tag_insertion, std::move(cached).error()));
  sqlite::Statement& statement = cached->get();

  std::uint64_t count = 0;
  for (const corpus::CorpusDocument& document : batch.documents) {
    // A placement is built only for documents that have tags to place.
    if (!document.parsed || document.parsed->tags.empty()) continue;
    const SectionPlacement placement(*document.parsed);
    for (const markdown::MarkdownTag& tag : document.parsed->tags) {
      // A tag outside every section and outside the preamble binds an empty section.
      auto ran = statement.run_with(document.discovered.identity, tag.ordinal, placement.section_of(tag.start_byte),
                                      tag.name, tag.raw_source, tag.source_line, tag.start_byte, tag.end_byte,
                                      tag.start_line, tag.end_line);
      // The first failed row ends the whole insertion, and the count of earlier rows is not
      // returned.
      if (!ran) return support::err(sqlite_error(context::insert_tag, std::move(ran).error()));
      ++count;
    }
  }
  return count;
}

Outcome insert_links(sqlite::Connection& connection, const corpus::MemoryCorpus& corpus,
                     const std::vector<graph::ResolvedLink>& resolved) {
  auto cached = connection.cached(kInsertLink);
  if (!cached) return support::err(sqlite_error(context::prepare_link_insertion, std::move(cached).error()));
  sqlite::Statement& statement = cached->get();

  // One lookup per document in place of a scan per link: the index lists each
  // identity's resolutions in list order, so the first with the link's ordinal wins.
  std::vector<std::pair<std::string_view, std::uint32_t>> entries;
  entries.reserve(resolved.size());
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    // The identities are borrowed from `resolved`, and each index is narrowed to 32 bits.
    entries.emplace_back(resolved[i].document_identity, static_cast<std::uint32_t>(i));
  }
  const graph::KeyIndex by_identity(entries);

  std::uint64_t count = 0;
  for (const corpus::CorpusDocument& document : corpus.documents) {
    if (!document.parsed || document.parsed->links.empty()) continue;
    const std::string& identity = document.discovered.identity;
    const SectionPlacement placement(*document.parsed);
    // The positions of this document's resolutions are found once per document, and only for
    // documents with links.
    const ResolutionsByOrdinal resolutions(resolved, by_identity.find(identity));
    for (const markdown::MarkdownLink& link : document.parsed->links) {
      const graph::ResolvedLink* found = resolutions.first_with(link.ordinal);
      // A link without a resolution stops the insertion with its identity and ordinal.
      if (found == nullptr) {
        return support::err(MemoryIndexError(memory_index_error::MissingResolvedLink{identity, link.ordinal}));
      }
      const graph::ResolvedLink& resolution = *found;
      // Column 14 is always bound as true here.
      auto ran = statement.run_with(
          identity, link.ordinal, placement.section_of(link.start_byte), link.list_item_ordinal,
          markdown::link_syntax_kind_text(link.syntax_kind), link.target, link.alias, link.display_text,
          link.heading_fragment, resolution.resolved_document_identity, resolution.resolved_section_ordinal,
          graph::resolution_status_text(resolution.resolution_status),
          optional_text(markdown::relationship_kind_text(link.relationship_kind)), true, link.raw_source,
          link.source_line, link.start_byte, link.end_byte, link.start_line, link.end_line);
      if (!ran) return support::err(sqlite_error(context::insert_link, std::move(ran).error()));
      ++count;
    }
  }
  // The count covers every link of every parsed document in the corpus.
  return count;
}

}  // namespace vorlen::memory::engine::references
