// Headings through parse: kinds and phase fields, slugs, heading texts, paths, sections and the preamble.
#include <gtest/gtest.h>

#include "memory/markdown/helpers/headings.hpp"
#include "memory/markdown/main/parse.hpp"

namespace vorlen::memory::markdown {
namespace {

using Path = std::vector<std::string>;

TEST(Headings, KindsAndPhaseFields) {
  struct Case {
    std::string text;
    SemanticKind kind;
    std::optional<std::string> key;
    std::optional<std::string> title;
  };
  // An empty optional, so rows without a key or title read short.
  const std::optional<std::string> none;
  // Kind words match only when they make up the whole heading, so "Goal: ship it" gets none; a
  // phase key is one token after the kind word, where eight digits are kept but nine digits or a
  // dotted "1.2" give no key, a hyphen-joined "Phase-2" or plural "Phases" is no kind, and
  // brackets around the kind word are accepted.
  const std::vector<Case> cases = {
      {"Open Questions", SemanticKind::OpenQuestions, none, none},
      {"Goals", SemanticKind::Goal, none, none},
      {"Why This Document Exists", SemanticKind::Objective, none, none},
      {"Goal: ship it", SemanticKind::None, none, none},
      {"Phase 2: Build", SemanticKind::Phase, "2", "Build"},
      {"PHASE 3", SemanticKind::Phase, "3", none},
      {"Stage one", SemanticKind::Stage, none, none},
      {"Milestone M1 - Launch", SemanticKind::Milestone, "M1", "Launch"},
      {"Checkpoint 12345678 final", SemanticKind::Checkpoint, "12345678", "final"},
      {"Phase 123456789", SemanticKind::Phase, none, none},
      {"Phase 1.2: Launch", SemanticKind::Phase, none, none},
      {"(Phase) 4", SemanticKind::Phase, "4", none},
      {"Phases 3", SemanticKind::None, none, none},
      {"Phase-2", SemanticKind::None, none, none},
      {"Phase", SemanticKind::Phase, none, none},
      {"Exit Criteria", SemanticKind::ExitGate, none, none},
      {"non_goals", SemanticKind::NonGoals, none, none},
      {"Stage (v2): ready", SemanticKind::Stage, "v2", "ready"},  // key trimmed of brackets, not the title
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The "## " prefix makes each case a level-2 heading, so the title rules play no part.
    const ParsedMarkdown p = parse("## " + c.text + "\n");
    ASSERT_EQ(p.headings.size(), 1u);
    const MarkdownHeading& h = p.headings[0];
    EXPECT_EQ(h.text, c.text);
    EXPECT_EQ(h.semantic_kind, c.kind);
    EXPECT_EQ(h.phase_key, c.key);
    EXPECT_EQ(h.phase_title, c.title);
  }
}

TEST(Headings, Slugs) {
  // Slugs lowercase the text, turn each run of spaces, hyphens and underscores into one hyphen,
  // drop other punctuation and symbols, and trim separators from both ends, so "---" leaves an
  // empty slug.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Open Questions", "open-questions"},
      {"  Hello,   World!  ", "hello-world"},
      {"a.b", "ab"},
      {"a - b", "a-b"},
      {"snake_case_name", "snake-case-name"},
      {"R&D + QA", "rd-qa"},
      {"---", ""},
      {"_-_lead and trail-_ ", "lead-and-trail"},
      {"\xC3\x9C" "ber Gr\xC3\xB6\xC3\x9F" "e", "\xC3\xBC" "ber-gr\xC3\xB6\xC3\x9F" "e"},  // Über Größe
      {"\xF0\x9F\x9A\x80 Launch", "launch"},                                                 // emoji, space
      {"Step \xE2\x91\xA0 \xD9\xA3", "step-\xE2\x91\xA0-\xD9\xA3"},                          // circled, Arabic-Indic
      {"Cafe\xCC\x81 caf\xC3\xA9", "cafe-caf\xC3\xA9"},  // a separate combining accent is dropped
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},          // İ lowers to i and a combining dot
      {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83"},         // no final-sigma context: σσ
      {"\xE2\x85\xA0 \xE2\x85\xAB", "\xE2\x85\xB0-\xE2\x85\xBB"},  // letter numbers Ⅰ Ⅻ lower to ⅰ ⅻ
  };
  // slug is called directly here, without parsing.
  for (const auto& [text, expected] : cases) EXPECT_EQ(headings::slug(text), expected) << text;
}

TEST(Headings, InlineTextOfHeadings) {
  // Heading text keeps the words of inline markup (code, emphasis, link text, image alt, footnote
  // label) and drops tags, attribute blocks, closing hashes and container markers; a setext
  // heading's lines are joined with a space.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"# Use `the code` here\n", "Use the code here"},
      {"# Note[^1]\n\n[^1]: the note\n", "Note1"},
      {"# a<br>b\n", "ab"},
      {"First line\nsecond line\n===\n", "First line second line"},
      {"# Title {#custom-id .wide key=value}\n", "Title"},
      {"# *Emphasis* and [link](x.md) and ![alt](i.png)\n", "Emphasis and link and alt"},
      {"#\n", ""},
      {"### ###\n", ""},
      {"> ## Quoted\n", "Quoted"},
      {"- ## In an item\n", "In an item"},
  };
  for (const auto& [markdown, text] : cases) {
    const ParsedMarkdown p = parse(markdown);
    ASSERT_EQ(p.headings.size(), 1u) << markdown;
    EXPECT_EQ(p.headings[0].text, text) << markdown;
  }
  // An empty heading also gets an empty slug and no kind or key.
  const ParsedMarkdown empty = parse("#\n");
  EXPECT_EQ(empty.headings[0].slug, "");
  EXPECT_EQ(empty.headings[0].semantic_kind, SemanticKind::None);
  EXPECT_FALSE(empty.headings[0].phase_key.has_value());
}

TEST(Headings, PathsSectionsAndRanges) {
  const std::string text = "# Title\nintro\n## A\na\n### B\nb\n## C\nc\n";
  const ParsedMarkdown p = parse(text);
  ASSERT_EQ(p.headings.size(), 4u);
  EXPECT_EQ(p.headings[0].heading_path, (Path{"Title"}));
  EXPECT_EQ(p.headings[1].heading_path, (Path{"Title", "A"}));
  EXPECT_EQ(p.headings[2].heading_path, (Path{"Title", "A", "B"}));
  // C is level 2 again, so B drops out of its path.
  EXPECT_EQ(p.headings[3].heading_path, (Path{"Title", "C"}));
  EXPECT_EQ(p.headings[2].raw_markdown, "### B\n");
  EXPECT_EQ(p.headings[2].ordinal, 3u);
  EXPECT_EQ(p.headings[2].level, 3);
  EXPECT_EQ(p.headings[2].start_byte, 21u);
  EXPECT_EQ(p.headings[2].end_byte, 27u);
  EXPECT_EQ(p.headings[2].start_line, 5u);
  EXPECT_EQ(p.headings[2].end_line, 6u);

  // The title gets no section; each other heading's section runs up to the next heading of any
  // level, so A's raw text stops before B.
  ASSERT_EQ(p.sections.size(), 3u);
  const auto check = [&](std::size_t i, std::uint64_t ordinal, std::uint64_t heading, const std::string& raw,
                         const std::string& plain) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p.sections[i].ordinal, ordinal);
    EXPECT_EQ(p.sections[i].heading_ordinal, heading);
    EXPECT_EQ(p.sections[i].raw_markdown, raw);
    EXPECT_EQ(p.sections[i].plain_text, plain);
    EXPECT_EQ(p.sections[i].heading_path, p.headings[heading - 1].heading_path);
  };
  // plain_text puts the heading text and the body on separate lines and drops the trailing line
  // feed.
  check(0, 1, 2, "## A\na\n", "A\na");
  check(1, 2, 3, "### B\nb\n", "B\nb");
  check(2, 3, 4, "## C\nc\n", "C\nc");
  // The last section runs to the end of the text.
  EXPECT_EQ(p.sections[2].end_byte, text.size());
  // The preamble is the text between the title and the first subheading.
  EXPECT_EQ(p.preamble_raw_markdown, "intro\n");
  EXPECT_EQ(p.preamble_plain_text, "intro");
  EXPECT_EQ(p.title, "Title");
}

TEST(Headings, SectionsWithoutTitleSecondTitleAndHeadingBeforeTitle) {
  // Without a level-1 heading every heading gets a section, and the preamble runs from 0 to the
  // first heading, which here leaves it empty.
  const ParsedMarkdown untitled = parse("## A\n### B\n");
  ASSERT_EQ(untitled.sections.size(), 2u);
  EXPECT_EQ(untitled.sections[0].heading_ordinal, 1u);
  EXPECT_EQ(untitled.sections[1].heading_ordinal, 2u);
  EXPECT_EQ(untitled.preamble_raw_markdown, "");  // from 0 to the first heading

  // A second level-1 heading has a section; the preamble runs past it.
  const ParsedMarkdown twice = parse("# One\npre\n# Two\nmore\n## Sub\n");
  ASSERT_EQ(twice.sections.size(), 2u);
  // Section 1 belongs to heading 2, "# Two"; the preamble stops only at "## Sub", and its plain
  // text drops the "# " marker.
  EXPECT_EQ(twice.sections[0].heading_ordinal, 2u);
  EXPECT_EQ(twice.preamble_raw_markdown, "pre\n# Two\nmore\n");
  EXPECT_EQ(twice.preamble_plain_text, "pre\nTwo\nmore");

  // A subheading before the title still gets a section ending at the title; the preamble runs from
  // the title to the end.
  const ParsedMarkdown early = parse("## Early\n# Title\nbody\n");
  ASSERT_EQ(early.sections.size(), 1u);
  EXPECT_EQ(early.sections[0].raw_markdown, "## Early\n");
  EXPECT_EQ(early.preamble_raw_markdown, "body\n");

  // Without headings there are no sections and the whole text is preamble.
  const ParsedMarkdown none = parse("just text\n\n- item\n");
  EXPECT_TRUE(none.sections.empty());
  EXPECT_EQ(none.preamble_raw_markdown, "just text\n\n- item\n");
}

TEST(Headings, TitleIsTheFirstLevelOneHeadingOnly) {
  // The empty first level-1 heading still takes the title slot, so the later one is not used.
  EXPECT_FALSE(parse("#\n# Later\n").title.has_value());
  EXPECT_FALSE(parse("## Only a subheading\n").title.has_value());
  EXPECT_EQ(parse("## Sub\n# Real\n").title, "Real");
  // A setext level-1 heading counts as a title.
  EXPECT_EQ(parse("Setext title\n===\n").title, "Setext title");
}

}  // namespace
}  // namespace vorlen::memory::markdown
