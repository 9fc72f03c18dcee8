// Byte ranges of the elements that the Markdown extractors read, through containers and across lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commonmark/parse_events.hpp"
#include "event_invariants.hpp"

namespace vorlen::commonmark {
namespace {

// Returns a copy of the event at zero-based position n among those of the given kind. The tag is
// compared only when kind is start, so for code, text, break, marker and HTML events any tag
// passed in is ignored.
std::optional<Event> nth(const EventList& events, EventKind kind, Tag tag, int n) {
  for (const Event& e : events) {
    bool is = e.kind == kind && (kind != EventKind::start || e.tag == tag);
    // The post-decrement counts matches down. With n = 1 the first match tests 1 == 0 and leaves n
    // at 0, so the second match is the one returned.
    if (is && n-- == 0) return e;
  }
  // Fewer than n + 1 matching events yield nullopt, which the test turns into a fatal failure with
  // the full event dump attached.
  return std::nullopt;
}

// One row of the tables below. Its name becomes the gtest parameter name, so it must be unique
// within its suite and use only letters, digits and underscores.
struct RangeCase {
  const char* name;
  std::string markdown;
  EventKind kind;
  // Read only when kind is start; for every other kind nth never looks at it.
  Tag tag;
  int index;             // which such event, in document order
  std::string expected;  // the source slice of its range
};

// Holds no state of its own; each table row runs SliceOfTheStartEvent once, with the row's name in
// the test name.
class Ranges : public ::testing::TestWithParam<RangeCase> {};

// Ranges are byte offsets into the markdown, start inclusive and end exclusive. The expected text
// is therefore one exact contiguous source slice, and it includes the container prefixes of any
// inner lines.
TEST_P(Ranges, SliceOfTheStartEvent) {
  const RangeCase& c = GetParam();
  EventList events = parse_events(c.markdown);
  // check_event_invariants reports problems as text, and an empty string means it found none.
  // Asserting this first stops the slice below from being taken from an event list already known
  // to be malformed.
  ASSERT_EQ(testing::check_event_invariants(c.markdown, events), "");
  auto e = nth(events, c.kind, c.tag, c.index);
  ASSERT_TRUE(e.has_value()) << testing::describe_events(c.markdown, events);
  // substr throws if start lies past the end of the input, and gtest then reports an uncaught
  // exception for this row.
  EXPECT_EQ(c.markdown.substr(e->start, e->end - e->start), c.expected)
      << testing::describe_events(c.markdown, events);
}

// Short alias for start events, used throughout the tables.
const EventKind S = EventKind::start;

// A block's range starts at its own first character after any container prefix. It runs through
// the newline that ends its last line, or to the end of input when there is none, and trailing
// blank lines are left out. A heading drops its leading indentation while a fenced block keeps its
// own, and lazy continuation lines are included.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Ranges,
    ::testing::Values(
        RangeCase{"atx_heading", "# Title\n\ntext\n", S, Tag::heading, 0, "# Title\n"},
        RangeCase{"atx_heading_indented", "  ## Title ##\n", S, Tag::heading, 0, "## Title ##\n"},
        RangeCase{"atx_heading_at_end", "text\n# End", S, Tag::heading, 0, "# End"},
        RangeCase{"setext_heading", "Title\nline two\n===\n\nx", S, Tag::heading, 0,
                  "Title\nline two\n===\n"},
        RangeCase{"heading_in_quote", "> # Quoted\n> text\n", S, Tag::heading, 0, "# Quoted\n"},
        RangeCase{"heading_in_item", "- # In item\n  more\n", S, Tag::heading, 0, "# In item\n"},
        RangeCase{"heading_crlf", "# A\r\nb\r\n", S, Tag::heading, 0, "# A\r\n"},
        RangeCase{"fenced_code", "text\n\n```py\ncode\n```\nafter\n", S, Tag::code_block, 0,
                  "```py\ncode\n```\n"},
        RangeCase{"fenced_code_indented_fence", "  ```\n  x\n  ```\n", S, Tag::code_block, 0,
                  "  ```\n  x\n  ```\n"},
        RangeCase{"fenced_code_in_quote", "> ```\n> a\n> b\n> ```\n", S, Tag::code_block, 0,
                  "```\n> a\n> b\n> ```\n"},
        RangeCase{"fenced_code_in_nested_item", "- a\n  - b\n\n    ```\n    x\n    ```\n", S,
                  Tag::code_block, 0, "```\n    x\n    ```\n"},
        RangeCase{"fenced_code_unclosed", "```\nx\n", S, Tag::code_block, 0, "```\nx\n"},
        RangeCase{"indented_code", "    a\n\n    b\n\n\nz\n", S, Tag::code_block, 0,
                  "    a\n\n    b\n"},
        RangeCase{"indented_code_in_quote", ">     a\n>     b\n", S, Tag::code_block, 0,
                  "    a\n>     b\n"},
        RangeCase{"paragraph_in_quote_lazy", "> a\nb\n\nc", S, Tag::paragraph, 0, "a\nb\n"},
        RangeCase{"quote_with_lazy_line", "> a\nb\n\nc", S, Tag::block_quote, 0, "> a\nb\n"},
        RangeCase{"quote_with_empty_marker_line", "> a\n>\n\nx", S, Tag::block_quote, 0,
                  "> a\n>\n"},
        RangeCase{"list", "- a\n- b\n\nafter", S, Tag::list, 0, "- a\n- b\n"},
        RangeCase{"item_simple", "- a\n- b\n", S, Tag::item, 0, "- a\n"},
        RangeCase{"item_last_without_newline", "- a\n- b", S, Tag::item, 1, "- b"},
        RangeCase{"item_with_nested_list", "- a\n  - b\n  - c\n- d\n", S, Tag::item, 0,
                  "- a\n  - b\n  - c\n"},
        RangeCase{"nested_item", "- a\n  - b\n  - c\n- d\n", S, Tag::item, 1, "- b\n"},
        RangeCase{"item_excludes_trailing_blank_lines", "- a\n\n\n- b\n", S, Tag::item, 0,
                  "- a\n"},
        RangeCase{"item_with_continuation_paragraph", "1. a\n\n   b\n2. c\n", S, Tag::item, 0,
                  "1. a\n\n   b\n"},
        RangeCase{"item_in_quote", "> - a\n>   b\n> - c\n", S, Tag::item, 0, "- a\n>   b\n"},
        RangeCase{"item_lazy_line", "- a\nlazy\n- b\n", S, Tag::item, 0, "- a\nlazy\n"},
        RangeCase{"item_deep_in_quote_and_lists", "> 1. x\n>    - y\n>      z\n", S, Tag::item, 1,
                  "- y\n>      z\n"},
        RangeCase{"table", "| a |\n| - |\n| b |\n\nx", S, Tag::table, 0, "| a |\n| - |\n| b |\n"},
        RangeCase{"footnote_definition", "x[^n]\n\n[^n]: note\n    more\n", S,
                  Tag::footnote_definition, 0, "[^n]: note\n    more\n"},
        RangeCase{"html_block", "<div>\nx\n</div>\n\ny", S, Tag::html_block, 0,
                  "<div>\nx\n</div>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// For inline events other than start, nth ignores the tag field. Ranges that cross lines keep the
// quote markers and indentation between them, as in "`b\n> c`". Text events cover entities and
// escapes exactly as written, not decoded.
INSTANTIATE_TEST_SUITE_P(
    Inlines, Ranges,
    ::testing::Values(
        RangeCase{"code_span", "a `b` c", EventKind::code, Tag::paragraph, 0, "`b`"},
        RangeCase{"code_span_double", "a `` b`c `` d", EventKind::code, Tag::paragraph, 0,
                  "`` b`c ``"},
        RangeCase{"code_span_across_quote_lines", "> a `b\n> c` d\n", EventKind::code,
                  Tag::paragraph, 0, "`b\n> c`"},
        RangeCase{"code_span_in_item_across_lines", "- x `y\n  z` w\n", EventKind::code,
                  Tag::paragraph, 0, "`y\n  z`"},
        RangeCase{"code_span_in_heading", "## A `b`\n", EventKind::code, Tag::paragraph, 0,
                  "`b`"},
        RangeCase{"code_span_in_table_cell", "| `a` |\n|---|\n", EventKind::code, Tag::paragraph,
                  0, "`a`"},
        RangeCase{"inline_link", "see [a](http://x \"t\") now", S, Tag::link, 0,
                  "[a](http://x \"t\")"},
        RangeCase{"inline_link_across_quote_lines", "> see [a\n> b](/u\n> \"t\") now\n", S,
                  Tag::link, 0, "[a\n> b](/u\n> \"t\")"},
        RangeCase{"link_in_nested_item", "- a\n  - [l](/u)\n", S, Tag::link, 0, "[l](/u)"},
        RangeCase{"reference_full", "[a][r]\n\n[r]: /u\n", S, Tag::link, 0, "[a][r]"},
        RangeCase{"reference_collapsed", "[r][]\n\n[r]: /u\n", S, Tag::link, 0, "[r][]"},
        RangeCase{"reference_shortcut", "x [r] y\n\n[r]: /u\n", S, Tag::link, 0, "[r]"},
        RangeCase{"reference_defined_later_in_quote", "> [r]\n\n- [r]: /u\n", S, Tag::link, 0,
                  "[r]"},
        RangeCase{"autolink_url", "a <http://x.y/z> b", S, Tag::link, 0, "<http://x.y/z>"},
        RangeCase{"autolink_email", "a <me@x.org> b", S, Tag::link, 0, "<me@x.org>"},
        RangeCase{"autolink_in_quote", "> a\n> <https://e.com>\n", S, Tag::link, 0,
                  "<https://e.com>"},
        RangeCase{"image", "![alt *x*](/i.png)", S, Tag::image, 0, "![alt *x*](/i.png)"},
        RangeCase{"link_with_emphasis", "[*a*](/u)", S, Tag::emphasis, 0, "*a*"},
        RangeCase{"strong_partial_run", "***a** b*", S, Tag::strong, 0, "**a**"},
        RangeCase{"emphasis_outer", "***a** b*", S, Tag::emphasis, 0, "***a** b*"},
        RangeCase{"strikethrough", "a ~~b~~ c", S, Tag::strikethrough, 0, "~~b~~"},
        RangeCase{"footnote_reference", "t[^1] u\n\n[^1]: n\n", EventKind::footnote_reference,
                  Tag::paragraph, 0, "[^1]"},
        RangeCase{"task_marker", "- [x] done\n", EventKind::task_list_marker, Tag::paragraph, 0,
                  "[x]"},
        RangeCase{"hard_break_spaces", "a  \nb", EventKind::hard_break, Tag::paragraph, 0, "  \n"},
        RangeCase{"backslash_break", "a\\\nb", EventKind::hard_break, Tag::paragraph, 0, "\\\n"},
        RangeCase{"soft_break_crlf", "a\r\nb", EventKind::soft_break, Tag::paragraph, 0, "\r\n"},
        RangeCase{"inline_html", "a <b class=\"x\">c</b>", EventKind::inline_html,
                  Tag::paragraph, 0, "<b class=\"x\">"},
        RangeCase{"text_with_entity_and_escape", "&amp;\\*x", EventKind::text, Tag::paragraph, 0,
                  "&amp;\\*x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Collects every link start event in document order. This checks that ranges stay right after
// quotes, nested lists, an ordered item holding a quote, and reference definitions placed later in
// the file. The second link spans a quote continuation, so its slice contains that line's "> "
// prefix.
TEST(RangesLineTracking, EveryLinkInADocumentAcrossContainers) {
  const std::string md =
      "# T\n\n> quote [one](/1) and\n> [two\n> lines](/2)\n\n- item [three][r]\n"
      "  - nested <http://four>\n\n1. x\n   > deep [five]\n\n[r]: /3\n[five]: /5\n";
  EventList events = parse_events(md);
  ASSERT_EQ(testing::check_event_invariants(md, events), "");
  std::vector<std::string> links;
  for (const Event& e : events)
    if (e.kind == EventKind::start && e.tag == Tag::link)
      links.push_back(md.substr(e.start, e.end - e.start));
  EXPECT_EQ(links, (std::vector<std::string>{"[one](/1)", "[two\n> lines](/2)", "[three][r]",
                                             "<http://four>", "[five]"}));
}

}  // namespace
}  // namespace vorlen::commonmark
