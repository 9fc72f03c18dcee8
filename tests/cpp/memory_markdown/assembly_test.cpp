// Link normalisation and list-item sections on hand-built records.
#include "memory/markdown/helpers/assembly.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlen::memory::markdown::assembly {
namespace {

// Builds a link record with only range, kind and target set; the ordinal 99 is one no expectation
// uses, so a passing ordinal check shows normalize_links rewrote it.
MarkdownLink link(std::uint64_t start, std::uint64_t end, LinkSyntaxKind kind, std::string target) {
  MarkdownLink l;
  l.start_byte = start;
  l.end_byte = end;
  l.syntax_kind = kind;
  l.target = std::move(target);
  l.ordinal = 99;
  return l;
}

// Builds a list item with the given ordinal, byte range and depth; the relationship defaults to
// None, so only items that pass one carry a relationship.
MarkdownListItem item(std::uint64_t ordinal, std::uint64_t start, std::uint64_t end, std::uint64_t depth,
                      RelationshipKind relationship = RelationshipKind::None) {
  MarkdownListItem i;
  i.ordinal = ordinal;
  i.start_byte = start;
  i.end_byte = end;
  i.nesting_depth = depth;
  i.relationship_kind = relationship;
  return i;
}

// Trace: a stable sort on start then end puts short (0..3) first, then the three 0..5 links in
// input order, then w1 and w2 at 10..20; w2 repeats w1's range and kind right beside it and is
// dropped, leaving five links numbered 1 to 5.
TEST(NormalizeLinks, SortsStablyDropsNeighbourDuplicatesAndNumbersWithoutGaps) {
  std::vector<MarkdownLink> links = {
      link(10, 20, LinkSyntaxKind::Wikilink, "w1"),   link(0, 5, LinkSyntaxKind::ExternalUrl, "scan"),
      link(10, 20, LinkSyntaxKind::Wikilink, "w2"),   link(0, 5, LinkSyntaxKind::Markdown, "md"),
      link(0, 5, LinkSyntaxKind::ExternalUrl, "dup"), link(0, 3, LinkSyntaxKind::Markdown, "short"),
  };
  // An empty item list leaves every link without an owner, so only sorting, dropping and numbering
  // act here.
  normalize_links(links, {});
  std::vector<std::string> targets;
  std::vector<std::uint64_t> ordinals;
  for (const auto& l : links) {
    targets.push_back(l.target);
    ordinals.push_back(l.ordinal);
  }
  // Equal ranges keep their order: the first external-url at 0..5 stays, its
  // neighbour "md" has another kind, so "dup" meets "md" and survives too.
  EXPECT_EQ(targets, (std::vector<std::string>{"short", "scan", "md", "dup", "w1"}));
  EXPECT_EQ(ordinals, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
}

// Only a neighbour with the same range and the same kind is dropped; the earlier one is kept, and
// a following link of another kind on that range survives.
TEST(NormalizeLinks, SameRangeSameKindAdjacentCollapseIntoTheFirst) {
  std::vector<MarkdownLink> links = {link(4, 9, LinkSyntaxKind::Markdown, "first"),
                                     link(4, 9, LinkSyntaxKind::Markdown, "second"),
                                     link(4, 9, LinkSyntaxKind::ExternalUrl, "other kind")};
  normalize_links(links, {});
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].target, "first");
  EXPECT_EQ(links[1].target, "other kind");
}

// Containment is inclusive at both ends and the deepest containing item wins; its ordinal and
// relationship are copied onto the link.
TEST(NormalizeLinks, InnermostItemOwnsTheLinkAndGivesItsRelationshipEvenNone) {
  const std::vector<MarkdownListItem> items = {
      item(1, 0, 100, 0, RelationshipKind::DependsOn),
      item(2, 10, 50, 1),  // nested, no relationship of its own
      item(3, 60, 90, 1, RelationshipKind::Related),
  };
  std::vector<MarkdownLink> links = {link(20, 30, LinkSyntaxKind::Wikilink, "in 2"),
                                     link(5, 8, LinkSyntaxKind::Wikilink, "in 1"),
                                     link(65, 70, LinkSyntaxKind::Wikilink, "in 3"),
                                     link(45, 55, LinkSyntaxKind::Wikilink, "straddles 2"),
                                     link(150, 160, LinkSyntaxKind::Wikilink, "outside")};
  links[4].relationship_kind = RelationshipKind::Documents;  // left alone: no item holds it
  // Trace: "in 2" at 20..30 lies in item 1 (depth 0) and item 2 (depth 1), so item 2 owns it;
  // "straddles 2" ends at 55, past item 2's end 50, so only item 1 holds it; sorted by start the
  // links come at 5, 20, 45, 65 and 150.
  normalize_links(links, items);
  ASSERT_EQ(links.size(), 5u);
  EXPECT_EQ(links[0].target, "in 1");
  EXPECT_EQ(links[0].list_item_ordinal, 1u);
  EXPECT_EQ(links[0].relationship_kind, RelationshipKind::DependsOn);
  EXPECT_EQ(links[1].target, "in 2");
  EXPECT_EQ(links[1].list_item_ordinal, 2u);
  // The owner's None overwrites the link's relationship instead of falling back to the outer
  // item's DependsOn.
  EXPECT_EQ(links[1].relationship_kind, RelationshipKind::None);
  EXPECT_EQ(links[2].target, "straddles 2");
  EXPECT_EQ(links[2].list_item_ordinal, 1u);
  EXPECT_EQ(links[3].list_item_ordinal, 3u);
  EXPECT_EQ(links[3].relationship_kind, RelationshipKind::Related);
  EXPECT_FALSE(links[4].list_item_ordinal.has_value());
  EXPECT_EQ(links[4].relationship_kind, RelationshipKind::Documents);
}

TEST(NormalizeLinks, TiesBetweenEqualDepthsGoToTheLaterStartThenTheLaterItem) {
  // Overlapping items of one depth cannot come from a parser, but the rule
  // still decides: later start first, then later in the list.
  const std::vector<MarkdownListItem> items = {item(1, 0, 50, 2), item(2, 5, 50, 2), item(3, 5, 50, 2),
                                               item(4, 0, 50, 1)};
  // Trace: the link 10..20 lies in all four items; depth 2 rules out item 4, start 5 beats item
  // 1's start 0, and items 2 and 3 tie, so the later item 3 wins.
  std::vector<MarkdownLink> links = {link(10, 20, LinkSyntaxKind::Markdown, "x")};
  normalize_links(links, items);
  EXPECT_EQ(links[0].list_item_ordinal, 3u);
  // A link exactly as wide as the item is inside it.
  links = {link(0, 50, LinkSyntaxKind::Markdown, "whole")};
  // Now only items 1 and 4 start at 0, and item 1 is deeper.
  normalize_links(links, items);
  EXPECT_EQ(links[0].list_item_ordinal, 1u);
}

// A direct transcription of the owner rule, to check the sweep on random input.
std::optional<std::uint64_t> owner_by_scan(const MarkdownLink& l, const std::vector<MarkdownListItem>& items) {
  // The owner so far; each containing item replaces it when deeper, or when equally deep and
  // starting at or after it.
  const MarkdownListItem* best = nullptr;
  for (const auto& i : items) {
    if (!(i.start_byte <= l.start_byte && l.end_byte <= i.end_byte)) continue;
    if (best == nullptr || i.nesting_depth > best->nesting_depth ||
        (i.nesting_depth == best->nesting_depth && i.start_byte >= best->start_byte)) {
      best = &i;
    }
  }
  // No containing item means no owner, matching the unset list_item_ordinal the sweep leaves.
  if (best == nullptr) return std::nullopt;
  return best->ordinal;
}

TEST(NormalizeLinks, OwnerSweepAgreesWithAScanOnRandomRanges) {
  // A fixed seed makes every run draw the same ranges, so a failing round can be replayed.
  std::uint64_t state = 12345;
  const auto next = [&](std::uint64_t bound) {
    // One linear congruential step with 64-bit wraparound; the high bits are then reduced into
    // 0..bound-1.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<MarkdownListItem> items;
    // Up to 11 items, including rounds with none; depths 0..2 make equal-depth ties happen, and an
    // item may be zero wide.
    const std::size_t item_count = next(12);
    for (std::size_t k = 0; k < item_count; ++k) {
      const std::uint64_t start = next(60);
      items.push_back(item(k + 1, start, start + next(40), next(3)));
    }
    std::vector<MarkdownLink> links;
    const std::size_t link_count = next(15);
    for (std::size_t k = 0; k < link_count; ++k) {
      // Links start at 0..79 and are up to 9 bytes wide, so some fall outside every item and some
      // straddle item ends.
      const std::uint64_t start = next(80);
      // Kinds are the first four LinkSyntaxKind values; k gives each target a distinct string.
      links.push_back(link(start, start + next(10), static_cast<LinkSyntaxKind>(next(4)), std::to_string(k)));
    }
    // Adjacent duplicates may be dropped here, so the check runs only over the links that remain.
    normalize_links(links, items);
    for (const auto& l : links) ASSERT_EQ(l.list_item_ordinal, owner_by_scan(l, items)) << "round " << round;
  }
}

MarkdownHeading heading(std::uint8_t level, std::uint64_t start, std::uint64_t end) {
  MarkdownHeading h;
  h.level = level;
  h.start_byte = start;
  h.end_byte = end;
  return h;
}

MarkdownSection section(std::uint64_t ordinal, std::uint64_t start, std::uint64_t end) {
  MarkdownSection s;
  s.ordinal = ordinal;
  s.start_byte = start;
  s.end_byte = end;
  return s;
}

// With no headings the preamble is the whole text, from 0 to the length given.
TEST(PreambleBounds, FromTheTitleToTheFirstLaterSubheading) {
  EXPECT_EQ(preamble_bounds({}, 40).start, 0u);
  EXPECT_EQ(preamble_bounds({}, 40).end, 40u);
  // A level-2 heading before the title does not end the preamble; a second
  // level-1 heading does not either.
  const std::vector<MarkdownHeading> headings = {heading(2, 0, 5), heading(1, 10, 18), heading(1, 25, 30),
                                                 heading(3, 40, 45)};
  // Trace: the title is the first level-1 heading, 10..18, so the preamble starts at 18; the next
  // heading of level 2 or more after it starts at 40 and ends the preamble.
  const PreambleBounds bounds = preamble_bounds(headings, 60);
  EXPECT_EQ(bounds.start, 18u);
  EXPECT_EQ(bounds.end, 40u);
}

TEST(AssignSections, SectionThenPreambleThenNone) {
  // Title 0..10, preamble 10..20, sections A 20..40 and B 40..60.
  const std::vector<MarkdownSection> sections = {section(1, 20, 40), section(2, 40, 60)};
  const PreambleBounds preamble{10, 20};
  std::vector<MarkdownListItem> items = {item(1, 2, 8, 0), item(2, 12, 15, 0), item(3, 20, 30, 0),
                                         item(4, 45, 50, 0), item(5, 60, 60, 0)};
  // Trace: item 1 (2..8) lies before the preamble's start 10 and gets nothing; item 2 starts
  // inside 10..20 and gets 0, which marks the preamble; items 3 and 4 start inside sections 1 and
  // 2; item 5 starts at 60, where B ends, and gets nothing.
  assign_sections(items, sections, preamble);
  EXPECT_FALSE(items[0].section_ordinal.has_value());
  EXPECT_EQ(items[1].section_ordinal, 0u);
  EXPECT_EQ(items[2].section_ordinal, 1u);
  EXPECT_EQ(items[3].section_ordinal, 2u);
  EXPECT_FALSE(items[4].section_ordinal.has_value());
}

TEST(AssignSections, WithoutHeadingsEveryItemIsInThePreamble) {
  std::vector<MarkdownListItem> items = {item(1, 0, 3, 0), item(2, 4, 9, 1)};
  // preamble_bounds with no headings covers 0..10, so both items land in it whatever their depth.
  assign_sections(items, {}, preamble_bounds({}, 10));
  EXPECT_EQ(items[0].section_ordinal, 0u);
  EXPECT_EQ(items[1].section_ordinal, 0u);
}

}  // namespace
}  // namespace vorlen::memory::markdown::assembly
