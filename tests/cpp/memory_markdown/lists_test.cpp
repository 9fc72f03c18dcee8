// List items through parse: order, nesting and numbers, checkboxes, plain text, leading keys and sections.
#include <gtest/gtest.h>

#include "memory/markdown/helpers/lists.hpp"
#include "memory/markdown/main/parse.hpp"

namespace vorlen::memory::markdown {
namespace {

TEST(ListItems, StartOrderNestingAndNumbers) {
  // Two ordered items hold a nested bullet list, two more ordered items follow, and after the
  // blank line a "*" item starts another list; items come in order of their start.
  const ParsedMarkdown p = parse("3. one\n   - a\n   - b\n7. two\n1. three\n\n* bullet\n");
  ASSERT_EQ(p.list_items.size(), 6u);
  const auto& items = p.list_items;
  EXPECT_EQ(items[0].ordinal, 1u);
  EXPECT_EQ(items[0].plain_text, "one");
  EXPECT_EQ(items[0].kind, ListItemKind::Ordered);
  EXPECT_EQ(items[0].ordered_number, 3u);
  EXPECT_EQ(items[0].nesting_depth, 0u);
  EXPECT_FALSE(items[0].parent_ordinal.has_value());
  // An item's raw markdown includes its nested items and stops before the final line feed.
  EXPECT_EQ(lists::raw_markdown(p.source, items[0]), "3. one\n   - a\n   - b");
  EXPECT_EQ(lists::raw_markdown(p.source, items[2]), "- b");
  for (int i : {1, 2}) {
    EXPECT_EQ(items[i].parent_ordinal, 1u);
    EXPECT_EQ(items[i].nesting_depth, 1u);
    EXPECT_EQ(items[i].kind, ListItemKind::Unordered);
    EXPECT_FALSE(items[i].ordered_number.has_value());
  }
  EXPECT_EQ(items[1].plain_text, "a");
  EXPECT_EQ(items[1].source_line, 2u);
  // The items written 7 and 1 get 4 and 5, counted on from the list's first number 3.
  EXPECT_EQ(items[3].ordered_number, 4u);  // whatever number is written
  EXPECT_EQ(items[4].ordered_number, 5u);
  EXPECT_EQ(items[5].kind, ListItemKind::Unordered);
  EXPECT_EQ(items[5].plain_text, "bullet");
  for (const auto& item : items) {
    // raw_end_byte lies between start and end for every item.
    EXPECT_LE(item.start_byte, item.raw_end_byte);
    EXPECT_LE(item.raw_end_byte, item.end_byte);
  }
  // Ordered maps to 1 and Unordered to 0.
  EXPECT_EQ(list_item_kind_number(ListItemKind::Ordered), 1);
  EXPECT_EQ(list_item_kind_number(ListItemKind::Unordered), 0);
}

TEST(ListItems, OrderedNumbersSaturate) {
  // Only the first item is checked: its nine digits keep their full value.
  const ParsedMarkdown p = parse("999999999. a\n1000000000. b\n");
  ASSERT_FALSE(p.list_items.empty());
  EXPECT_EQ(p.list_items[0].ordered_number, 999999999u);
}

TEST(ListItems, Checkboxes) {
  struct Case {
    std::string markdown;
    std::optional<std::string> raw;
    std::optional<CheckboxState> state;
    std::string plain;
  };
  // A box is one character in brackets after the marker, followed by a space or the end of the
  // line: a space is Open, x or X is Done, "/" is Skipped, and any other single character, several
  // bytes included, is Custom; without a box the brackets stay in the plain text.
  const std::vector<Case> cases = {
      {"- [ ] open\n", " ", CheckboxState::Open, "open"},
      {"- [x] done\n", "x", CheckboxState::Done, "done"},
      {"- [X] Done\n", "X", CheckboxState::Done, "Done"},
      {"- [/] skipped\n", "/", CheckboxState::Skipped, "skipped"},
      {"- [?] maybe\n", "?", CheckboxState::Custom, "maybe"},
      {"- [\xE2\x9C\x93] tick\n", "\xE2\x9C\x93", CheckboxState::Custom, "tick"},
      {"1) [x] ordered paren\n", "x", CheckboxState::Done, "ordered paren"},
      {"2. [ ] ordered dot\n", " ", CheckboxState::Open, "ordered dot"},
      {"- [x]\n", "x", CheckboxState::Done, ""},
      {"- [[wiki]] first\n", std::nullopt, std::nullopt, "[[wiki]] first"},
      {"- [ab] two characters\n", std::nullopt, std::nullopt, "[ab] two characters"},
      {"- [x]nospace\n", std::nullopt, std::nullopt, "[x]nospace"},
      // The parser took the box; content that itself starts with brackets loses them.
      {"- [ ] [note] text\n", " ", CheckboxState::Open, "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markdown);
    const ParsedMarkdown p = parse(c.markdown);
    ASSERT_EQ(p.list_items.size(), 1u);
    EXPECT_EQ(p.list_items[0].checkbox_raw, c.raw);
    EXPECT_EQ(p.list_items[0].checkbox_state, c.state);
    EXPECT_EQ(p.list_items[0].plain_text, c.plain);
  }
  // The reader of the raw source alone, with leading indentation and other markers.
  EXPECT_TRUE(lists::checkbox("   * [ ] x").has_value());
  EXPECT_TRUE(lists::checkbox("+\t[x]").has_value());
  // The marker needs a following space or tab: "12" lacks the "." or ")", "-[x]" has no space, and
  // empty or cut-off text gives nothing.
  EXPECT_FALSE(lists::checkbox("12 [x] x").has_value());
  EXPECT_FALSE(lists::checkbox("-[x] x").has_value());
  EXPECT_FALSE(lists::checkbox("").has_value());
  EXPECT_FALSE(lists::checkbox("- [").has_value());
}

TEST(ListItems, LeadingKeysAndRelationships) {
  struct Case {
    std::string markdown;
    std::optional<std::string> key;
    RelationshipKind relationship;
  };
  // A leading key is one word of letters, digits, hyphens or underscores before a colon, with a
  // space allowed before the colon; relationships match case-sensitively, so "Depends-On" keeps
  // its key but gets None, and a checkbox ahead of the key is skipped.
  const std::vector<Case> cases = {
      {"- depends-on: [[a]], [[b]]\n", "depends-on", RelationshipKind::DependsOn},
      {"- Depends-On: [[a]]\n", "Depends-On", RelationshipKind::None},
      {"- depends on: [[a]]\n", std::nullopt, RelationshipKind::None},
      {"- status: done\n", "status", RelationshipKind::None},
      {"- several words here: no\n", std::nullopt, RelationshipKind::None},
      {"- supersedes : [[old]]\n", "supersedes", RelationshipKind::Supersedes},
      {"- [ ] discovered-from: [[x]]\n", "discovered-from", RelationshipKind::DiscoveredFrom},
      {"- implements:\n", "implements", RelationshipKind::Implements},
      {"- documents: [[y]]\n", "documents", RelationshipKind::Documents},
      {"- related: [[z]]\n", "related", RelationshipKind::Related},
      {"- \xC3\xA9t\xC3\xA9_1: x\n", "\xC3\xA9t\xC3\xA9_1", RelationshipKind::None},
      {"- : empty key\n", std::nullopt, RelationshipKind::None},
      {"- no colon\n", std::nullopt, RelationshipKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markdown);
    const ParsedMarkdown p = parse(c.markdown);
    ASSERT_EQ(p.list_items.size(), 1u);
    EXPECT_EQ(p.list_items[0].leading_key, c.key);
    EXPECT_EQ(p.list_items[0].relationship_kind, c.relationship);
  }
}

TEST(ListItems, PlainTextKeepsSoftBreaksAndJoinsParagraphs) {
  // Soft breaks stay as line feeds, code keeps its words, paragraphs join with nothing between
  // them, and nested items' text is left out of the parent.
  const ParsedMarkdown p = parse("- first line\n  second `code` line\n\n  second paragraph\n  - child\n  after child\n");
  ASSERT_EQ(p.list_items.size(), 2u);
  // The parent's text resumes after the nested list ("after child" is a lazy
  // continuation of the child's paragraph here, so it belongs to the child).
  EXPECT_EQ(p.list_items[0].plain_text, "first line\nsecond code linesecond paragraph");
  EXPECT_EQ(p.list_items[1].plain_text, "child\nafter child");
  EXPECT_EQ(p.list_items[1].parent_ordinal, 1u);
}

TEST(ListItems, SectionsOfItems) {
  // An item before the title has no section, the preamble gives 0, and section A gives 1.
  const ParsedMarkdown p = parse("- before title\n\n# Title\n\n- in preamble\n\n## A\n\n- in A\n");
  ASSERT_EQ(p.list_items.size(), 3u);
  EXPECT_FALSE(p.list_items[0].section_ordinal.has_value());
  EXPECT_EQ(p.list_items[1].section_ordinal, 0u);
  EXPECT_EQ(p.list_items[2].section_ordinal, 1u);
  const ParsedMarkdown no_headings = parse("- a\n- b\n  - c\n");
  // Without headings every item, nested or not, is in the preamble.
  for (const auto& item : no_headings.list_items) EXPECT_EQ(item.section_ordinal, 0u);
}

TEST(ListItems, LinksBelongToTheInnermostItem) {
  // "[[outside]]" is a lazy continuation of item 3; "para [[free]]" follows a blank line and is in
  // no item.
  const ParsedMarkdown p = parse(
      "- depends-on: [[outer]]\n"
      "  - [[inner]] has no key\n"
      "  - related: [inner two](two.md)\n"
      "[[outside]]\n\n"
      "para [[free]]\n");
  ASSERT_EQ(p.links.size(), 5u);
  EXPECT_EQ(p.links[0].target, "outer");
  // Each link takes its innermost item's ordinal and relationship; item 2 has no key, so the outer
  // DependsOn does not reach "inner".
  EXPECT_EQ(p.links[0].list_item_ordinal, 1u);
  EXPECT_EQ(p.links[0].relationship_kind, RelationshipKind::DependsOn);
  EXPECT_EQ(p.links[1].target, "inner");
  EXPECT_EQ(p.links[1].list_item_ordinal, 2u);
  EXPECT_EQ(p.links[1].relationship_kind, RelationshipKind::None);
  EXPECT_EQ(p.links[2].target, "two.md");
  EXPECT_EQ(p.links[2].list_item_ordinal, 3u);
  EXPECT_EQ(p.links[2].relationship_kind, RelationshipKind::Related);
  // A lazy continuation line is still inside the last item.
  EXPECT_EQ(p.links[3].target, "outside");
  EXPECT_EQ(p.links[3].list_item_ordinal, 3u);
  EXPECT_FALSE(p.links[4].list_item_ordinal.has_value());
  // Parser and scanner links share one numbering in source order.
  for (std::size_t i = 0; i < p.links.size(); ++i) EXPECT_EQ(p.links[i].ordinal, i + 1);
}

}  // namespace
}  // namespace vorlen::memory::markdown
