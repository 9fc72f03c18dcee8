// The row writers on hand-made parsed documents: sections, tags, links, list items, skill files and times.
#include <gtest/gtest.h>

#include <climits>

#include "memory/engine/helpers/publication/documents.hpp"
#include "memory/engine/helpers/publication/lists.hpp"
#include "memory/engine/helpers/publication/references.hpp"
#include "memory/engine/helpers/publication/release.hpp"
#include "memory/engine/helpers/publication/sections.hpp"
#include "memory/engine/helpers/publication/skills.hpp"
#include "memory/engine/helpers/publication/values.hpp"
#include "tests/cpp/memory_index_build/index_fixture.hpp"

namespace vorlen::memory::engine {
namespace {

using markdown::MarkdownHeading;
using markdown::MarkdownLink;
using markdown::MarkdownListItem;
using markdown::MarkdownSection;
using markdown::MarkdownTag;
using markdown::ParsedMarkdown;
using testing::rows;

// Returns the byte offset of the first occurrence of needle; a missing needle records a non-fatal
// failure naming it, and the test goes on with npos as the offset.
std::uint64_t at(const std::string& text, std::string_view needle) {
  const auto found = text.find(needle);
  EXPECT_NE(found, std::string::npos) << needle;
  return found;
}

// Builds a heading at the first occurrence of its line in source: its text is the last path
// element, its slug is "slug-" plus the ordinal, and its span covers the line plus one trailing
// newline, so "# Title" at byte 0 ends at byte 8.
MarkdownHeading heading(const std::string& source, std::string_view line, std::uint64_t ordinal, std::uint8_t level,
                        std::vector<std::string> path) {
  MarkdownHeading h;
  h.ordinal = ordinal;
  h.level = level;
  h.text = path.back();
  h.slug = "slug-" + std::to_string(ordinal);
  h.heading_path = std::move(path);
  h.start_byte = at(source, line);
  h.end_byte = h.start_byte + line.size() + 1;
  h.raw_markdown = std::string(line);
  return h;
}

// Builds a section that starts where its heading starts and copies the heading's path; the raw and
// plain texts carry the ordinal so rows can be told apart.
MarkdownSection section(std::uint64_t ordinal, const MarkdownHeading& h, std::uint64_t end) {
  MarkdownSection s;
  s.ordinal = ordinal;
  s.heading_ordinal = h.ordinal;
  s.heading_path = h.heading_path;
  s.start_byte = h.start_byte;
  s.end_byte = end;
  s.raw_markdown = "raw " + std::to_string(ordinal);
  s.plain_text = "plain " + std::to_string(ordinal);
  return s;
}

// Builds a tag whose raw source is "#" plus the name, found by its first occurrence in source, so
// each tag name must appear there once and unambiguously.
MarkdownTag tag(const std::string& source, std::string_view name, std::uint64_t ordinal) {
  MarkdownTag t;
  t.ordinal = ordinal;
  t.name = std::string(name);
  t.raw_source = "#" + t.name;
  t.start_byte = at(source, t.raw_source);
  t.end_byte = t.start_byte + t.raw_source.size();
  return t;
}

MarkdownLink link(const std::string& source, std::string_view raw, std::uint64_t ordinal) {
  MarkdownLink l;
  l.ordinal = ordinal;
  l.raw_source = std::string(raw);
  l.target = "target-" + std::to_string(ordinal);
  l.start_byte = at(source, raw);
  l.end_byte = l.start_byte + raw.size();
  l.source_line = 10 + ordinal;
  return l;
}

// A title, a preamble paragraph with a tag and a link, "Phase 2: Build" and a level-three section under it.
ParsedMarkdown phased_document() {
  ParsedMarkdown p;
  // The title heading ends at byte 8 and "## Phase 2: Build" starts at byte 39, so the preamble is
  // the 31 bytes between them, matching preamble_raw_markdown; "#early" sits at byte 9, inside it.
  p.source = "# Title\n\n#early [e](https://e.x) text\n\n## Phase 2: Build\n\nBody #inside\n\n### Deep\n\nMore\n";
  p.title = "Title";
  p.headings.push_back(heading(p.source, "# Title", 1, 1, {"Title"}));
  MarkdownHeading phase = heading(p.source, "## Phase 2: Build", 2, 2, {"Title", "Phase 2: Build"});
  phase.semantic_kind = markdown::SemanticKind::Phase;
  phase.phase_key = "2";
  phase.phase_title = "Build";
  p.headings.push_back(phase);
  p.headings.push_back(heading(p.source, "### Deep", 3, 3, {"Title", "Phase 2: Build", "Deep"}));
  // Section 1 ends where "### Deep" starts, so "Body #inside" falls in section 1 and section 2
  // runs to the end of the source.
  p.sections.push_back(section(1, p.headings[1], p.headings[2].start_byte));
  p.sections.push_back(section(2, p.headings[2], p.source.size()));
  p.preamble_raw_markdown = "\n#early [e](https://e.x) text\n\n";
  p.preamble_plain_text = "#early e text";
  p.tags = {tag(p.source, "early", 1), tag(p.source, "inside", 2)};
  p.links = {link(p.source, "[e](https://e.x)", 1)};
  p.links[0].syntax_kind = markdown::LinkSyntaxKind::ExternalUrl;
  return p;
}

// The documents' rows, which the other rows refer to; these batches have no corpus diagnostics.
void write_documents(sqlite::Connection& connection, const corpus::MemoryCorpus& batch) {
  // A failed ASSERT here returns only from this helper, and the caller's test keeps running. The
  // document rows must exist before any row that refers to them is written.
  ASSERT_TRUE(batch.corpus_diagnostics.empty());
  auto rows = documents::DocumentRows::prepare(connection);
  ASSERT_TRUE(rows.ok()) << rows.error().display();
  for (const corpus::CorpusDocument& document : batch.documents) {
    // Writes one row per document in batch order, including documents with no parse.
    auto done = rows->write(document, 0);
    ASSERT_TRUE(done.ok()) << done.error().display();
  }
}

TEST(PreambleRange, BoundsRunFromTheTitleToTheFirstLowerHeading) {
  const ParsedMarkdown phased = phased_document();
  const auto range = values::preamble_range(phased);
  ASSERT_TRUE(range.has_value());
  EXPECT_EQ(range->start_byte, phased.headings[0].end_byte);
  EXPECT_EQ(range->end_byte, phased.headings[1].start_byte);
  EXPECT_EQ(range->start_line, 2u);
  EXPECT_EQ(range->end_line, 5u);  // the line of "## Phase 2: Build"

  ParsedMarkdown title_only;
  title_only.source = "# T\nonly text\nmore";
  title_only.headings.push_back(heading(title_only.source, "# T", 1, 1, {"T"}));
  title_only.preamble_plain_text = "only text more";
  // With no lower heading the range runs from byte 4, just after "# T\n", to byte 18, the source
  // length.
  EXPECT_EQ(values::preamble_range(title_only), (values::PreambleRange{4, 18, 2, 4}));

  ParsedMarkdown blank = title_only;
  blank.preamble_plain_text = " \n\t\u3000";  // White_Space only, an ideographic space included
  // Blankness is judged on preamble_plain_text, not on the source: the same source yields no range
  // once the plain text holds only whitespace.
  EXPECT_FALSE(values::preamble_range(blank).has_value());
}

// Expects four rows: a preamble row with ordinal 0 and NULL heading fields, the two authored
// sections, and the orphan. Only the phase heading fills kind, key and title. The unparsed
// document B adds none.
TEST(SectionRows, PreambleAndAuthoredRowsCarryHeadingFields) {
  auto connection = testing::schema_database();
  ParsedMarkdown parsed = phased_document();
  // A section whose heading ordinal names no heading.
  MarkdownSection orphan;
  orphan.ordinal = 3;
  orphan.heading_ordinal = 9;
  orphan.heading_path = {"Title", "Lost"};
  // An empty span at the very end of the source, so the orphan row keeps its path and byte bounds
  // while its heading level, text and slug come out NULL.
  orphan.start_byte = orphan.end_byte = parsed.source.size();
  parsed.sections.push_back(orphan);

  corpus::MemoryCorpus batch;
  batch.documents.push_back(testing::document("task:A", ".ai/a.md", parsed));
  batch.documents.push_back(testing::document("task:B", ".ai/b.md", std::nullopt));
  write_documents(connection, batch);
  auto written = sections::insert(connection, batch);
  ASSERT_TRUE(written.ok()) << written.error().display();
  EXPECT_EQ(*written, 4u);

  const std::uint64_t preamble_start = parsed.headings[0].end_byte, phase_start = parsed.headings[1].start_byte;
  EXPECT_EQ(rows(connection, "SELECT * FROM sections ORDER BY ordinal"),
            (std::vector<std::string>{
                "task:A|0|NULL|NULL|NULL|NULL|Title|NULL|NULL|NULL|\n#early [e](https://e.x) text\n\n|#early e text|" +
                    std::to_string(preamble_start) + "|" + std::to_string(phase_start) + "|2|5",
                "task:A|1|2|2|Phase 2: Build|slug-2|Title > Phase 2: Build|phase|2|Build|raw 1|plain 1|" +
                    std::to_string(phase_start) + "|" + std::to_string(parsed.headings[2].start_byte) + "|1|1",
                "task:A|2|3|3|Deep|slug-3|Title > Phase 2: Build > Deep|NULL|NULL|NULL|raw 2|plain 2|" +
                    std::to_string(parsed.headings[2].start_byte) + "|" + std::to_string(parsed.source.size()) + "|1|1",
                "task:A|3|9|NULL|NULL|NULL|Title > Lost|NULL|NULL|NULL|||" + std::to_string(parsed.source.size()) +
                    "|" + std::to_string(parsed.source.size()) + "|1|1",
            }));
}

TEST(SectionRows, BlankPreambleGivesNoPreambleRow) {
  auto connection = testing::schema_database();
  ParsedMarkdown parsed = phased_document();
  // Whitespace-only plain text, so no row with ordinal 0 is written and only the two authored
  // sections count.
  parsed.preamble_plain_text = "   ";
  corpus::MemoryCorpus batch;
  batch.documents.push_back(testing::document("task:A", ".ai/a.md", parsed));
  write_documents(connection, batch);
  auto written = sections::insert(connection, batch);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written, 2u);
  EXPECT_EQ(rows(connection, "SELECT min(ordinal) FROM sections"), std::vector<std::string>{"1"});
}

TEST(TagRows, PlacedInTheSectionHoldingTheirStart) {
  auto connection = testing::schema_database();
  // "#pre" lies before the title heading and "#blank-preamble" between the title and "## S". No
  // preamble plain text is set.
  ParsedMarkdown before_title;
  before_title.source = "text #pre\n# T\n\n#blank-preamble\n## S\n";
  before_title.headings.push_back(heading(before_title.source, "# T", 1, 1, {"T"}));
  before_title.headings.push_back(heading(before_title.source, "## S", 2, 2, {"T", "S"}));
  before_title.sections.push_back(section(1, before_title.headings[1], before_title.source.size()));
  before_title.tags = {tag(before_title.source, "pre", 1), tag(before_title.source, "blank-preamble", 2)};

  corpus::MemoryCorpus batch;
  batch.documents.push_back(testing::document("note:A", ".ai/a.md", phased_document()));
  batch.documents.push_back(testing::document("note:B", ".ai/b.md", before_title));
  write_documents(connection, batch);
  auto written = references::insert_tags(connection, batch);
  ASSERT_TRUE(written.ok()) << written.error().display();
  // The expected rows put "#early" in section 0 and "#inside" in section 1. "#pre", before the
  // title, gets a NULL section. "#blank-preamble" still gets section 0 even though a blank
  // preamble writes no section row.
  EXPECT_EQ(*written, 4u);
  EXPECT_EQ(rows(connection, "SELECT document_identity, ordinal, section_ordinal, name, raw_source FROM tags"),
            (std::vector<std::string>{"note:A|1|0|early|#early", "note:A|2|1|inside|#inside", "note:B|1|NULL|pre|#pre",
                                      "note:B|2|0|blank-preamble|#blank-preamble"}));
}

TEST(SectionPlacement, BinarySearchAgreesWithTheScanOnEmptyAndAdjacentSections) {
  // Title spans bytes 0 to 5 and the level-two heading starts at byte 10, so bytes 5 to 9 are the
  // preamble, section 0.
  ParsedMarkdown parsed;
  parsed.source = std::string(40, 'x');
  MarkdownHeading title;
  title.level = 1;
  title.start_byte = 0;
  title.end_byte = 5;
  MarkdownHeading sub = title;
  sub.level = 2;
  sub.start_byte = 10;
  parsed.headings = {title, sub};
  const auto make = [](std::uint64_t ordinal, std::uint64_t start, std::uint64_t end) {
    MarkdownSection s;
    s.ordinal = ordinal;
    s.start_byte = start;
    s.end_byte = end;
    return s;
  };
  // Section 2 is empty and shares byte 20 with sections 1 and 3, so byte 20 must land in section
  // 3, and the empty section is never returned.
  parsed.sections = {make(1, 10, 20), make(2, 20, 20), make(3, 20, 30)};
  ParsedMarkdown unordered = parsed;
  // Swapping the first and third sections leaves the starts out of order; both placements must
  // still give the same answer for every byte.
  std::swap(unordered.sections[0], unordered.sections[2]);
  const references::SectionPlacement sorted(parsed), scanned(unordered);
  // Runs through byte 40, the source length, which like bytes 0 to 4 inside the title belongs to
  // no section.
  for (std::uint64_t p = 0; p <= 40; ++p) {
    std::optional<std::uint64_t> expected;
    if (p >= 10 && p < 20) expected = 1;
    else if (p >= 20 && p < 30) expected = 3;
    else if (p >= 5 && p < 10) expected = 0;
    EXPECT_EQ(sorted.section_of(p), expected) << p;
    EXPECT_EQ(scanned.section_of(p), expected) << p;
  }
}

TEST(LinkRows, CarryTheirResolutionAndTheAuthoredRelationship) {
  auto connection = testing::schema_database();
  ParsedMarkdown parsed = phased_document();
  // Spans the "#inside" text, so the link is placed in section 1 like that tag.
  MarkdownLink dependency = link(parsed.source, "#inside", 2);  // any span inside section 1
  dependency.syntax_kind = markdown::LinkSyntaxKind::Wikilink;
  dependency.list_item_ordinal = 4;
  dependency.relationship_kind = markdown::RelationshipKind::DependsOn;
  dependency.alias = "alias";
  dependency.heading_fragment = "frag";
  parsed.links.push_back(dependency);

  corpus::MemoryCorpus corpus;
  corpus.documents.push_back(testing::document("task:A", ".ai/a.md", parsed));
  corpus.documents.push_back(testing::document("task:B", ".ai/b.md", std::nullopt));
  // Document B has no parse and contributes no links, yet it can be a resolution target because
  // its document row exists.
  write_documents(connection, corpus);

  std::vector<graph::ResolvedLink> resolved(3);
  resolved[0].document_identity = "task:A";
  resolved[0].ordinal = 1;
  resolved[0].resolution_status = graph::ResolutionStatus::External;
  resolved[1].document_identity = "task:A";
  resolved[1].ordinal = 2;
  resolved[1].resolution_status = graph::ResolutionStatus::Resolved;
  resolved[1].resolved_document_identity = "task:B";
  // Section 7 need not exist; the row stores the resolved ordinal as given.
  resolved[1].resolved_section_ordinal = 7;
  // A later entry for the same link loses to the first; its relationship is never used.
  resolved[2] = resolved[1];
  resolved[2].resolution_status = graph::ResolutionStatus::Ambiguous;
  resolved[2].relationship_kind = markdown::RelationshipKind::Supersedes;

  auto written = references::insert_links(connection, corpus, resolved);
  ASSERT_TRUE(written.ok()) << written.error().display();
  // Expects two rows. The relationship depends-on comes from the parsed link, and resolved[2]'s
  // Ambiguous status and Supersedes never show up. display_text stays NULL, since none of these
  // links sets it.
  EXPECT_EQ(*written, 2u);
  EXPECT_EQ(rows(connection,
                 "SELECT ordinal, section_ordinal, list_item_ordinal, syntax_kind, target, alias, display_text, "
                 "heading_fragment, resolved_document_identity, resolved_section_ordinal, resolution_status, "
                 "relationship_kind, explicit, raw_source, source_line FROM links ORDER BY ordinal"),
            (std::vector<std::string>{
                "1|0|NULL|external-url|target-1|NULL|NULL|NULL|NULL|NULL|external|NULL|1|[e](https://e.x)|11",
                "2|1|4|wikilink|target-2|alias|NULL|frag|task:B|7|resolved|depends-on|1|#inside|12"}));
}

TEST(LinkRows, MissingResolutionStopsAtThatLink) {
  auto connection = testing::schema_database();
  ParsedMarkdown parsed;
  parsed.source = "# T\n[1](a) [2](b) [3](c) [4](d)\n";
  for (std::uint64_t n = 1; n <= 4; ++n) {
    // Each raw "[n]" is unique in the source, so the four links sit at distinct offsets.
    parsed.links.push_back(link(parsed.source, "[" + std::to_string(n) + "]", n));
  }
  corpus::MemoryCorpus corpus;
  corpus.documents.push_back(testing::document("note:A", ".ai/a.md", parsed));
  write_documents(connection, corpus);
  std::vector<graph::ResolvedLink> resolved;
  // Leaves out ordinal 3, so resolution fails on the third link.
  for (std::uint64_t n : {1, 2, 4}) {
    graph::ResolvedLink r;
    r.document_identity = "note:A";
    r.ordinal = n;
    resolved.push_back(r);
  }
  auto written = references::insert_links(connection, corpus, resolved);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().display(), "resolved graph has no link 3 for document note:A");
  // Links 1 and 2 were already inserted when the error came and are still in the table, so links
  // are written in ordinal order up to the failure.
  EXPECT_EQ(rows(connection, "SELECT ordinal FROM links"), (std::vector<std::string>{"1", "2"}));

  // With no links anywhere an empty resolution is no error.
  corpus.documents[0].parsed->links.clear();
  auto none = references::insert_links(connection, corpus, {});
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, 0u);
}

TEST(LinkRows, FirstResolutionInListOrderWinsWhateverTheNumberOfLinks) {
  // A few links of a document and many take different roads to their resolution.
  for (const std::uint64_t count : {3u, 40u}) {
    SCOPED_TRACE(count);
    auto connection = testing::schema_database();
    ParsedMarkdown parsed;
    parsed.source = "# T\n";
    // Each "[n](x)" is distinct; "[1](x)" does not occur inside "[11](x)", so the offsets found by
    // link are unambiguous up to 40.
    for (std::uint64_t n = 1; n <= count; ++n) parsed.source += "[" + std::to_string(n) + "](x) ";
    for (std::uint64_t n = 1; n <= count; ++n) {
      parsed.links.push_back(link(parsed.source, "[" + std::to_string(n) + "](x)", n));
    }
    corpus::MemoryCorpus corpus;
    corpus.documents.push_back(testing::document("note:A", ".ai/a.md", parsed));
    corpus.documents.push_back(testing::document("note:B", ".ai/b.md", std::nullopt));
    write_documents(connection, corpus);

    // Newest ordinal first, another document's entries in between, and a
    // second entry for every even ordinal after all the first ones.
    std::vector<graph::ResolvedLink> resolved;
    const auto entry = [](std::string identity, std::uint64_t ordinal, graph::ResolutionStatus status) {
      graph::ResolvedLink r;
      r.document_identity = std::move(identity);
      r.ordinal = ordinal;
      r.resolution_status = status;
      return r;
    };
    for (std::uint64_t n = count; n >= 1; --n) {
      // Document B has no parse, so its entries match no link and do not cause an error.
      resolved.push_back(entry("note:B", n, graph::ResolutionStatus::Ambiguous));
      resolved.push_back(entry("note:A", n, n % 2 == 0 ? graph::ResolutionStatus::Resolved
                                                       : graph::ResolutionStatus::External));
    }
    for (std::uint64_t n = 2; n <= count; n += 2) {
      // These later Unresolved entries must lose to the Resolved entries pushed first for the same
      // even ordinals.
      resolved.push_back(entry("note:A", n, graph::ResolutionStatus::Unresolved));
    }

    auto written = references::insert_links(connection, corpus, resolved);
    ASSERT_TRUE(written.ok()) << written.error().display();
    EXPECT_EQ(*written, count);
    std::vector<std::string> expected;
    for (std::uint64_t n = 1; n <= count; ++n) {
      // For count 3 the expected rows are "1|external", "2|resolved", "3|external".
      expected.push_back(std::to_string(n) + (n % 2 == 0 ? "|resolved" : "|external"));
    }
    EXPECT_EQ(rows(connection, "SELECT ordinal, resolution_status FROM links ORDER BY ordinal"), expected);

    // Without the entries of one ordinal the link fails, however many there are.
    std::erase_if(resolved, [&](const graph::ResolvedLink& r) { return r.document_identity == "note:A" && r.ordinal == count; });
    // A fresh database holding only the document rows, since the first one already holds every
    // link.
    auto again = testing::schema_database();
    write_documents(again, corpus);
    auto missing = references::insert_links(again, corpus, resolved);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().display(), "resolved graph has no link " + std::to_string(count) + " for document note:A");
  }
}

TEST(Release, EverythingButTheTagsFirstThenTheTags) {
  ParsedMarkdown parsed = phased_document();
  // Filled in so that emptying plain_text, list_items and code_blocks can be seen.
  parsed.plain_text = "Title text";
  parsed.list_items.emplace_back();
  parsed.code_blocks.emplace_back();
  std::vector<corpus::CorpusDocument> documents;
  documents.push_back(testing::document("note:A", ".ai/a.md", parsed));
  documents.push_back(testing::document("note:B", ".ai/b.md", std::nullopt));
  {
    release::ReleaseAllButTags releasing(documents);
    // The documents are read only after wait and the end of this block.
    releasing.wait();
  }
  const ParsedMarkdown& kept = *documents[0].parsed;
  EXPECT_EQ(kept.tags, parsed.tags);
  // Still true after the first release because the tags remain; it turns false only after
  // release_tags.
  EXPECT_TRUE(release::holds_releasable_content(kept));
  EXPECT_TRUE(kept.plain_text.empty() && kept.preamble_plain_text.empty() && kept.list_items.empty() &&
              kept.code_blocks.empty());
  // Section raw Markdown, heading paths and phase keys are dropped in the first release, alongside
  // the texts above.
  EXPECT_TRUE(kept.sections[0].raw_markdown.empty() && kept.headings[1].heading_path.empty());
  EXPECT_FALSE(kept.headings[1].phase_key.has_value());

  release::release_tags(*documents[0].parsed);
  EXPECT_FALSE(release::holds_releasable_content(kept));
  // What links, placement and diagnostics need stays.
  EXPECT_EQ(kept.source, parsed.source);
  EXPECT_EQ(kept.links, parsed.links);
  EXPECT_EQ(kept.headings[1].text, parsed.headings[1].text);
  EXPECT_EQ(kept.sections[1].start_byte, parsed.sections[1].start_byte);
  // A document with no parse stays without one.
  EXPECT_FALSE(documents[1].parsed.has_value());
}

TEST(ListItemRows, StatementTextAndStoredValues) {
  // One group of 18 placeholders per row, one for each _list_items column, joined by ", ".
  EXPECT_EQ(lists::statement_text(2),
            "INSERT INTO _list_items VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?), "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

  auto connection = testing::schema_database();
  ParsedMarkdown parsed;
  // Multi-byte UTF-8 text makes byte lengths differ from character counts. "1. café ✓ item" is 17
  // bytes: 6 for "1. caf", 2 for é, 1 space, 3 for ✓ and 5 for " item".
  parsed.source = "# Tï\n\n1. café ✓ item  \n   - [x] done child\n- depends-on: [[x]]\n";
  const auto item = [&](std::uint64_t ordinal, std::string_view raw) {
    MarkdownListItem i;
    i.ordinal = ordinal;
    i.start_byte = at(parsed.source, raw);
    i.raw_end_byte = i.start_byte + raw.size();
    // raw_end_byte stops at the item's own text and end_byte runs 2 bytes further; for the first
    // item those 2 bytes are the trailing spaces, which raw_markdown must leave out.
    i.end_byte = i.start_byte + raw.size() + 2;  // the item's span reaches past its own Markdown
    i.plain_text = "plain " + std::to_string(ordinal);
    i.section_ordinal = 0;
    return i;
  };
  MarkdownListItem ordered = item(1, "1. café ✓ item");
  ordered.kind = markdown::ListItemKind::Ordered;
  ordered.ordered_number = 1;
  MarkdownListItem child = item(2, "- [x] done child");
  child.parent_ordinal = 1;
  child.nesting_depth = 1;
  child.checkbox_raw = "x";
  child.checkbox_state = markdown::CheckboxState::Done;
  MarkdownListItem related = item(3, "- depends-on: [[x]]");
  related.leading_key = "depends-on";
  related.relationship_kind = markdown::RelationshipKind::DependsOn;
  // No section rows are written in this test, so the view's heading_path comes out empty for every
  // item, this one included.
  related.section_ordinal = 5;  // names no section row
  parsed.list_items = {ordered, child, related};

  corpus::MemoryCorpus batch;
  batch.documents.push_back(testing::document("task:A", ".ai/a.md", parsed));
  write_documents(connection, batch);
  // Writes key 7 for the batch's document, and each buffered row carries that key. The rows point
  // into parsed.list_items, so parsed must outlive append_batch.
  ASSERT_TRUE(documents::insert_keys(connection, batch, 7).ok());
  const std::vector<lists::ListItemRow> buffered = {{&parsed.list_items[0], 7}, {&parsed.list_items[1], 7},
                                                    {&parsed.list_items[2], 7}};
  auto written = lists::append_batch(connection, buffered);
  ASSERT_TRUE(written.ok()) << written.error().display();

  // kind is stored as text, "1" for ordered and "0" for unordered. Only the child has a parent,
  // depth 1, checkbox "x" and state done. The lengths are 17, 16 and 19 bytes.
  EXPECT_EQ(rows(connection,
                 "SELECT document_key, ordinal, parent_ordinal, kind, typeof(kind), nesting_depth, ordered_number, "
                 "raw_end_byte - start_byte, checkbox_raw, checkbox_state, leading_key, relationship_kind "
                 "FROM _list_items ORDER BY ordinal"),
            (std::vector<std::string>{"7|1|NULL|1|text|0|1|17|NULL|NULL|NULL|NULL",
                                      "7|2|1|0|text|1|NULL|16|x|done|NULL|NULL",
                                      "7|3|NULL|0|text|0|NULL|19|NULL|NULL|depends-on|depends-on"}));
  // The view cuts each item's own Markdown out of the document, byte for byte.
  EXPECT_EQ(rows(connection, "SELECT document_identity, kind, heading_path, raw_markdown FROM list_items ORDER BY ordinal"),
            (std::vector<std::string>{"task:A|ordered||1. café ✓ item", "task:A|unordered||- [x] done child",
                                      "task:A|unordered||- depends-on: [[x]]"}));
}

TEST(SkillFileRows, OneRowPerSupportFile) {
  auto connection = testing::schema_database();
  corpus::MemoryCorpus corpus;
  corpus.documents.push_back(testing::document("skill:tool", ".ai/knowledge/repo/skills/tool/SKILL.md", ParsedMarkdown{}));
  corpus.documents.push_back(
      testing::document("skill:old", ".ai/_archive/knowledge/repo/skills/old/SKILL.md", ParsedMarkdown{}));
  write_documents(connection, corpus);

  const auto file = [](std::string identity, std::string path, bool archived) {
    source::DiscoveredSkillFile f;
    f.skill_identity = std::move(identity);
    f.repository_relative_path = path;
    f.filesystem_path = "/repo/" + path;
    // The bundle-relative path is the part after the last slash, so ".../tool/a.txt" gives
    // "a.txt".
    f.bundle_relative_path = path.substr(path.rfind('/') + 1);
    f.content_sha256 = std::string(64, 'b');
    f.byte_size = 3;
    f.archived = archived;
    f.git_tracking = source::GitTracking::IgnoredLocal;
    return f;
  };
  auto first = file("skill:tool", ".ai/knowledge/repo/skills/tool/a.txt", false);
  // Byte 0xFF is not valid UTF-8, and the row stores U+FFFD in its place.
  first.filesystem_path = std::string("/repo/\xff/a.txt");
  // -2 s plus 0.5 s is stored as -1500000000 ns; the change time 1 s plus 2 ns becomes 1000000002.
  first.modified_at_ns = {-2, 500'000'000};
  first.changed_at_ns = source::FileTime{1, 2};
  auto second = file("skill:tool", ".ai/knowledge/repo/skills/tool/b.txt", false);
  // INT64_MAX seconds overflow nanoseconds, and the stored value saturates to INT64_MAX.
  // changed_at_ns is left unset and comes out NULL.
  second.modified_at_ns = {INT64_MAX, 0};
  // The third file is archived and its times are left at their defaults; its row stores 0 for the
  // modified time and install_eligible 0.
  corpus.skill_files = {first, second, file("skill:old", ".ai/_archive/knowledge/repo/skills/old/c.txt", true)};

  auto written = skills::insert(connection, corpus);
  ASSERT_TRUE(written.ok()) << written.error().display();
  EXPECT_EQ(*written, 3u);
  EXPECT_EQ(rows(connection, "SELECT skill_identity, filesystem_path, bundle_relative_path, byte_size, modified_at_ns, "
                             "changed_at_ns, git_tracking, archived, install_eligible FROM skill_files"),
            (std::vector<std::string>{
                "skill:tool|/repo/\uFFFD/a.txt|a.txt|3|-1500000000|1000000002|ignored-local|0|1",
                "skill:tool|/repo/.ai/knowledge/repo/skills/tool/b.txt|b.txt|3|9223372036854775807|NULL|ignored-local|0|1",
                "skill:old|/repo/.ai/_archive/knowledge/repo/skills/old/c.txt|c.txt|3|0|NULL|ignored-local|1|0"}));
  // Only skill:tool appears here, with both of its support files counted; the archived skill is
  // not listed.
  EXPECT_EQ(rows(connection, "SELECT identity, support_file_count, install_eligible FROM skills"),
            std::vector<std::string>{"skill:tool|2|1"});

  corpus::MemoryCorpus empty;
  auto none = skills::insert(connection, empty);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, 0u);
}

TEST(UnixNanoseconds, SignedAndSaturating) {
  struct Case {
    source::FileTime time;
    std::int64_t expected;
  };
  // Each value is seconds times 10^9 plus nanoseconds, clamped to the range -INT64_MAX to
  // INT64_MAX. For example {-1, 999999999} gives -1000000000 + 999999999 = -1, and {9223372036,
  // 854775808} is one past INT64_MAX and clamps to it. The result is never INT64_MIN.
  const Case cases[] = {
      {{0, 0}, 0},
      {{1, 5}, 1'000'000'005},
      {{-1, 999'999'999}, -1},
      {{-2, 500'000'000}, -1'500'000'000},
      {{9'223'372'036, 854'775'806}, INT64_MAX - 1},
      {{9'223'372'036, 854'775'807}, INT64_MAX},
      {{9'223'372'036, 854'775'808}, INT64_MAX},
      {{INT64_MAX, 999'999'999}, INT64_MAX},
      {{-9'223'372'037, 145'224'192}, -INT64_MAX},  // exactly -2^63 ns: the magnitude saturates
      {{INT64_MIN, 0}, -INT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(values::unix_nanoseconds(c.time), c.expected) << c.time.seconds << "s " << c.time.nanoseconds << "ns";
  }
  // An absent time gives an absent value, as with the NULL changed_at_ns in the skill rows.
  EXPECT_EQ(values::unix_nanoseconds(std::optional<source::FileTime>()), std::nullopt);
}

}  // namespace
}  // namespace vorlen::memory::engine
