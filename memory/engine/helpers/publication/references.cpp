// Link and tag rows, each placed in the section that holds its start.
#include "memory/engine/helpers/publication/references.hpp"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "memory/markdown/helpers/assembly.hpp"

namespace vorlen::memory::engine::references {
namespace {

using Outcome = support::Result<std::uint64_t, MemoryIndexError>;

std::optional<std::string_view> optional_text(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// A resolved link's key; the views point into the graph, which outlives the lookup.
struct LinkKey {
  std::string_view identity;
  std::uint64_t ordinal;
  friend bool operator==(const LinkKey&, const LinkKey&) = default;
};

struct LinkKeyHash {
  std::size_t operator()(const LinkKey& key) const {
    return std::hash<std::string_view>{}(key.identity) * 31 + std::hash<std::uint64_t>{}(key.ordinal);
  }
};

}  // namespace

SectionPlacement::SectionPlacement(const markdown::ParsedMarkdown& parsed) : parsed_(parsed) {
  const auto bounds = markdown::assembly::preamble_bounds(parsed.headings, parsed.source.size());
  preamble_start_ = bounds.start;
  preamble_end_ = bounds.end;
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
    if (after != sections.begin() && position < std::prev(after)->end_byte) return std::prev(after)->ordinal;
  } else {
    for (const auto& section : sections) {
      if (section.start_byte <= position && position < section.end_byte) return section.ordinal;
    }
  }
  if (preamble_start_ <= position && position < preamble_end_) return std::uint64_t{0};
  return std::nullopt;
}

Outcome insert_tags(sqlite::Connection& connection, const corpus::MemoryCorpus& batch) {
  auto cached = connection.cached(kInsertTag);
  if (!cached) return support::err(sqlite_error(context::prepare_tag_insertion, std::move(cached).error()));
  sqlite::Statement& statement = cached->get();

  std::uint64_t count = 0;
  for (const corpus::CorpusDocument& document : batch.documents) {
    if (!document.parsed || document.parsed->tags.empty()) continue;
    const SectionPlacement placement(*document.parsed);
    for (const markdown::MarkdownTag& tag : document.parsed->tags) {
      auto ran = statement.run_with(document.discovered.identity, tag.ordinal, placement.section_of(tag.start_byte),
                                      tag.name, tag.raw_source, tag.source_line, tag.start_byte, tag.end_byte,
                                      tag.start_line, tag.end_line);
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

  // A keyed lookup in place of a scan per link; emplace keeps the first entry.
  std::unordered_map<LinkKey, const graph::ResolvedLink*, LinkKeyHash> by_key;
  by_key.reserve(resolved.size());
  for (const graph::ResolvedLink& link : resolved) by_key.emplace(LinkKey{link.document_identity, link.ordinal}, &link);

  std::uint64_t count = 0;
  for (const corpus::CorpusDocument& document : corpus.documents) {
    if (!document.parsed || document.parsed->links.empty()) continue;
    const std::string& identity = document.discovered.identity;
    const SectionPlacement placement(*document.parsed);
    for (const markdown::MarkdownLink& link : document.parsed->links) {
      const auto found = by_key.find(LinkKey{identity, link.ordinal});
      if (found == by_key.end()) return support::err(MemoryIndexError(memory_index_error::MissingResolvedLink{identity, link.ordinal}));
      const graph::ResolvedLink& resolution = *found->second;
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
  return count;
}

}  // namespace vorlen::memory::engine::references
