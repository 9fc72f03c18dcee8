// Section rows: the preamble and every authored section of each parsed document of a batch.
#include "memory/engine/helpers/publication/sections.hpp"

#include <optional>
#include <string>
#include <vector>

#include "memory/engine/helpers/publication/values.hpp"

namespace vorlen::memory::engine::sections {
namespace {

using Outcome = support::Result<std::uint64_t, MemoryIndexError>;

// Into `out`, whose storage serves every row of the batch.
std::string_view joined_path(const std::vector<std::string>& parts, std::string& out) {
  // The returned view points into `out` and is valid only until the next call. For example, {"A",
  // "B"} becomes "A > B".
  out.clear();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += " > ";
    out += parts[i];
  }
  return out;
}

// An empty kind text becomes no value.
std::optional<std::string_view> optional_text(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// This is a linear scan made for each section, returning the first heading with the ordinal, or
// nullptr when none has it.
const markdown::MarkdownHeading* heading_with_ordinal(const markdown::ParsedMarkdown& parsed, std::uint64_t ordinal) {
  for (const auto& heading : parsed.headings) {
    if (heading.ordinal == ordinal) return &heading;
  }
  return nullptr;
}

// The path comes from the first level-1 heading. With no level-1 heading the result is an empty
// text rather than no value.
std::string_view preamble_heading_path(const markdown::ParsedMarkdown& parsed, std::string& out) {
  for (const auto& heading : parsed.headings) {
    if (heading.level == 1) return joined_path(heading.heading_path, out);
  }
  return std::string_view("");
}

}  // namespace

Outcome insert(sqlite::Connection& connection, const corpus::MemoryCorpus& batch) {
  auto cached = connection.cached(kInsertSection);
  if (!cached) return support::err(sqlite_error(context::prepare_section_insertion, std::move(cached).error()));
  sqlite::Statement& statement = cached->get();
  // One typed empty value serves every column that has no value.
  const std::optional<std::int64_t> none;
  // One buffer backs every joined path. Each path is joined just before its row runs, which is why
  // the shared storage is safe to reuse.
  std::string path;

  std::uint64_t count = 0;
  for (const corpus::CorpusDocument& document : batch.documents) {
    if (!document.parsed) continue;
    const markdown::ParsedMarkdown& parsed = *document.parsed;
    const std::string& identity = document.discovered.identity;

    // The preamble gets a row, with ordinal 0, only when preamble_range yields a range.
    if (const auto range = values::preamble_range(parsed)) {
      auto ran = statement.run_with(identity, std::uint64_t{0}, none, none, none, none, preamble_heading_path(parsed, path),
                                      none, none, none, parsed.preamble_raw_markdown, parsed.preamble_plain_text,
                                      range->start_byte, range->end_byte, range->start_line, range->end_line);
      if (!ran) return support::err(sqlite_error(context::insert_preamble_section, std::move(ran).error()));
      ++count;
    }

    for (const markdown::MarkdownSection& section : parsed.sections) {
      // A section whose heading ordinal matches no heading keeps level, text, slug, kind and phase
      // fields empty.
      const markdown::MarkdownHeading* heading = heading_with_ordinal(parsed, section.heading_ordinal);
      std::optional<std::uint64_t> level;
      std::optional<std::string_view> text, slug, kind, phase_key, phase_title;
      if (heading != nullptr) {
        level = heading->level;
        text = heading->text;
        slug = heading->slug;
        kind = optional_text(markdown::semantic_kind_text(heading->semantic_kind));
        if (heading->phase_key) phase_key = *heading->phase_key;
        if (heading->phase_title) phase_title = *heading->phase_title;
      }
      auto ran = statement.run_with(identity, section.ordinal, section.heading_ordinal, level, text, slug,
                                      joined_path(section.heading_path, path), kind, phase_key, phase_title,
                                      section.raw_markdown, section.plain_text, section.start_byte, section.end_byte,
                                      section.start_line, section.end_line);
      // The first failed row ends the insertion without a count.
      if (!ran) return support::err(sqlite_error(context::insert_authored_section, std::move(ran).error()));
      ++count;
    }
  }
  // The count includes the preamble rows.
  return count;
}

}  // namespace vorlen::memory::engine::sections
