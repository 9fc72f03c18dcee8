// The dialect: extension events and payloads, and the syntax that is deliberately not recognised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commonmark/parse_events.hpp"
#include "event_invariants.hpp"
#include "html_renderer.hpp"
#include "support/work_pool.hpp"

namespace vorlen::commonmark {
namespace {

using testing::markdown_to_html;

// Start events of one tag, in document order.
std::vector<Event> starts(const EventList& events, Tag tag) {
  std::vector<Event> out;
  for (const Event& e : events)
    if (e.kind == EventKind::start && e.tag == tag) out.push_back(e);
  return out;
}

std::vector<Event> of_kind(const EventList& events, EventKind kind) {
  std::vector<Event> out;
  for (const Event& e : events)
    if (e.kind == kind) out.push_back(e);
  return out;
}

// Only text events are joined; inline code comes as a separate event kind and is left out.
std::string all_text(const EventList& events) {
  std::string out;
  for (const Event& e : events)
    if (e.kind == EventKind::text) out.append(e.text);
  return out;
}

TEST(SwitchedOffSyntax, IsOrdinaryText) {
  struct Case {
    std::string markdown;
    std::string html;
  };
  // Math, superscript, wiki links, smart punctuation, bare-address autolinks, old footnotes, mark
  // and attribute spans stay literal, but single-tilde strikethrough is recognised.
  const std::vector<Case> cases = {
      {"$x$ and $$y$$\n", "<p>$x$ and $$y$$</p>\n"},
      {"^x^ and ~y~ and H~2~O\n", "<p>^x^ and <del>y</del> and H<del>2</del>O</p>\n"},
      {"[[x]] and ![[y]]\n", "<p>[[x]] and ![[y]]</p>\n"},
      {"\"a\" 'b' -- --- ...\n", "<p>&quot;a&quot; 'b' -- --- ...</p>\n"},
      {"see http://example.com and www.example.com and me@example.com\n",
       "<p>see http://example.com and www.example.com and me@example.com</p>\n"},
      {"[^old footnote syntax]\n", "<p>[^old footnote syntax]</p>\n"},
      {"==mark== and [x]{.class}\n", "<p>==mark== and [x]{.class}</p>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(markdown_to_html(c.markdown), c.html) << c.markdown;
}

TEST(SwitchedOffSyntax, FrontMatterIsARuleAndASetextHeading) {
  // The first "---" is a thematic break. "title: x" followed by "---" becomes a setext level-2
  // heading.
  const std::string md = "---\ntitle: x\n---\n\nbody\n";
  EXPECT_EQ(markdown_to_html(md), "<hr />\n<h2>title: x</h2>\n<p>body</p>\n");
}

TEST(SwitchedOffSyntax, NoLinkEventsForBareAddresses) {
  // Angle brackets around text with spaces are no autolink either.
  EventList events = parse_events("http://a.b www.c.d x@y.z <not a link>\n");
  EXPECT_TRUE(starts(events, Tag::link).empty());
}

TEST(Links, KindsDestinationsAndTitles) {
  // Seven links: an inline link whose escape and entities are decoded, full, collapsed and
  // shortcut references, URL and email autolinks, and an angle-bracketed destination with a space.
  // The image counts separately.
  const std::string md =
      "[i](/a\\*b&amp;c \"t&quot;1\") [f][R] [c][] [s] <http://x.y/?a&amp;b> <me@x.org> "
      "[p](<a b> 't2') ![img](/i.png (t3))\n\n[r]: /ref 'rt'\n[c]: /col\n[s]: /short\n";
  EventList events = parse_events(md);
  auto links = starts(events, Tag::link);
  ASSERT_EQ(links.size(), 7u) << testing::describe_events(md, events);
  struct Want {
    LinkKind kind;
    std::string destination;
    std::string title;
  };
  const std::vector<Want> want = {
      {LinkKind::inline_link, "/a*b&c", "t\"1"},       {LinkKind::reference_full, "/ref", "rt"},
      {LinkKind::reference_collapsed, "/col", ""},     {LinkKind::reference_shortcut, "/short", ""},
      {LinkKind::autolink_url, "http://x.y/?a&b", ""}, {LinkKind::autolink_email, "me@x.org", ""},
      {LinkKind::inline_link, "a b", "t2"},
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(links[i].link_kind, want[i].kind) << i;
    // A link's destination is carried in the event's text field, and its title in title.
    EXPECT_EQ(links[i].text, want[i].destination) << i;
    EXPECT_EQ(links[i].title, want[i].title) << i;
  }
  auto images = starts(events, Tag::image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].text, "/i.png");
  EXPECT_EQ(images[0].title, "t3");
}

TEST(Links, LabelsMatchAfterCaseFoldingAndWhitespaceCollapse) {
  // "ẞ" folds to "ss" and the newline and double space collapse, so the first label matches "ss
  // foo BAR". "Ǆ" and "ǆ" fold alike.
  EventList events = parse_events("[ẞ  Foo\nbar] and [Ǆ]\n\n[ss foo BAR]: /1\n[ǆ]: /2\n");
  auto links = starts(events, Tag::link);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].text, "/1");
  EXPECT_EQ(links[1].text, "/2");
}

TEST(Links, UndefinedReferenceIsNoLinkAndFirstDefinitionWins) {
  // "[b][a]" uses label a. "[nope]" has no definition and stays text. "[A]" folds to the same
  // label, so "/first" wins.
  EventList events = parse_events("[a] [b][a] [nope]\n\n[a]: /first\n[A]: /second\n");
  auto links = starts(events, Tag::link);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].text, "/first");
  EXPECT_EQ(links[1].text, "/first");
}

TEST(Links, ThousandsOfDefinitionsEachFoundWithTheFirstWinning) {
  // Enough labels to regrow the definition table many times, with later duplicates in another
  // case and labels whose hashes collide in a small table.
  constexpr int kCount = 3000;
  std::string doc;
  for (int i = 0; i < kCount; ++i) doc += "[" + std::to_string(i) + "]: /d" + std::to_string(i) + "\n";
  doc += "\n";
  // Every seventh number also gets a label "Ab n", and a later "AB n" that folds to the same
  // label.
  for (int i = 0; i < kCount; i += 7) doc += "[Ab " + std::to_string(i) + "]: /x" + std::to_string(i) + "\n";
  for (int i = 0; i < kCount; i += 7) doc += "[AB " + std::to_string(i) + "]: /second\n";
  doc += "\n";
  for (int i = 0; i < kCount; ++i) doc += "[" + std::to_string(i) + "] ";
  // The double space collapses, so these match "Ab n" rather than "AB n".
  for (int i = 0; i < kCount; i += 7) doc += "[ab  " + std::to_string(i) + "] ";
  // Label 3000 has no definition and must produce no link.
  doc += "[" + std::to_string(kCount) + "]\n";
  EventList events = parse_events(doc);
  auto links = starts(events, Tag::link);
  // 3000 numbered links plus one for each of i = 0, 7, …, 2996, which is (3000 + 6) / 7 = 429, for
  // 3429 in all.
  ASSERT_EQ(links.size(), static_cast<std::size_t>(kCount + (kCount + 6) / 7));
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(links[i].text, "/d" + std::to_string(i)) << i;
  // The folded-label links follow the 3000 numbered ones, so k starts at kCount.
  for (int i = 0, k = kCount; i < kCount; i += 7, ++k) ASSERT_EQ(links[k].text, "/x" + std::to_string(i)) << i;
}

TEST(Blocks, PayloadsOfHeadingsListsAndCode) {
  // The level is carried in number; setext "---" gives level 2. The blank line between "- x" and
  // "- y" makes that list loose. In the info string "&#32;" becomes a space and "\`" loses its
  // backslash.
  const std::string md =
      "## Two\n\nSetext\n---\n\n7. a\n8. b\n\n- x\n\n- y\n\n~~~py&#32;extra \\`x\n"
      "code\n~~~\n\n    ind\n";
  EventList events = parse_events(md);
  auto headings = starts(events, Tag::heading);
  ASSERT_EQ(headings.size(), 2u);
  EXPECT_EQ(headings[0].number, 2u);
  EXPECT_EQ(headings[1].number, 2u);
  auto lists = starts(events, Tag::list);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_TRUE(lists[0].ordered);
  EXPECT_EQ(lists[0].number, 7u);
  EXPECT_TRUE(lists[0].tight);
  EXPECT_FALSE(lists[1].ordered);
  EXPECT_FALSE(lists[1].tight);
  auto code = starts(events, Tag::code_block);
  ASSERT_EQ(code.size(), 2u);
  EXPECT_TRUE(code[0].fenced);
  EXPECT_EQ(code[0].text, "py extra `x");
  EXPECT_FALSE(code[1].fenced);
  // An indented block's start event carries empty text.
  EXPECT_EQ(code[1].text, "");
}

TEST(Blocks, CodeBlockTextKeepsLineEndingsAndDropsIndentation) {
  // Four columns are stripped from each line, so the tab vanishes and six spaces before c leave
  // two.
  EventList events = parse_events("    a\n\tb\n      c\n");
  std::string code;
  for (const Event& e : events)
    if (e.kind == EventKind::text) code += e.text;
  EXPECT_EQ(code, "a\nb\n  c\n");
}

TEST(Blocks, LargeOrderedStartNumber) {
  // Nine digits, the most CommonMark allows for a list start, must be kept exactly.
  EventList events = parse_events("999999999. x\n");
  auto lists = starts(events, Tag::list);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].number, 999999999u);
}

TEST(TaskLists, OnlySpaceAndXMarkersAreConsumed) {
  // Only "[ ]", "[x]" and "[X]" become markers. "[/]", "[?]" and a bare "[x]" with nothing after
  // it stay text.
  const std::string md = "- [ ] open\n- [x] done\n- [X] done\n- [/] skip\n- [?] q\n- [x]\n";
  EventList events = parse_events(md);
  auto markers = of_kind(events, EventKind::task_list_marker);
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_FALSE(markers[0].checked);
  EXPECT_TRUE(markers[1].checked);
  EXPECT_TRUE(markers[2].checked);
  EXPECT_EQ(all_text(events), "opendonedone[/] skip[?] q[x]");
}

TEST(TaskLists, MarkerOnlyAtTheStartOfAnItemsFirstParagraph) {
  // No markers appear outside a list, in mid-paragraph, or inside a quote within an item.
  EventList events = parse_events("[ ] not in a list\n\n- text [x] later\n- > [x] quoted\n");
  EXPECT_TRUE(of_kind(events, EventKind::task_list_marker).empty());
}

TEST(Footnotes, ReferencesNeedADefinition) {
  // "[^Note]" matches "[^note]" regardless of case. The reference keeps its spelling as written,
  // the definition its own. An undefined reference stays literal text.
  const std::string md = "a[^1] b[^missing] c[^Note]\n\n[^1]: one\n[^note]: two\n";
  EventList events = parse_events(md);
  auto refs = of_kind(events, EventKind::footnote_reference);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].text, "1");
  EXPECT_EQ(refs[1].text, "Note");
  auto defs = starts(events, Tag::footnote_definition);
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(defs[0].text, "1");
  EXPECT_EQ(defs[1].text, "note");
  EXPECT_NE(all_text(events).find("b[^missing] c"), std::string::npos);
}

TEST(Strikethrough, OneOrTwoTildesWithMatchingRuns) {
  // Three tildes, or runs of unequal length ("~d~~"), make no strikethrough.
  EXPECT_EQ(markdown_to_html("~a~ ~~b~~ ~~~c~~~ ~d~~\n"),
            "<p><del>a</del> <del>b</del> ~~~c~~~ ~d~~</p>\n");
}

TEST(Tables, AlignmentsCellsAndEscapedPipes) {
  // The escaped pipe inside the code span does not split the cell. The body row has two cells, so
  // there are 3 + 2 = 5 in all.
  const std::string md = "| a | b | c |\n|:--|:-:|--:|\n| `x\\|y` | z |\n";
  EventList events = parse_events(md);
  ASSERT_EQ(testing::check_event_invariants(md, events), "");
  auto cells = starts(events, Tag::table_cell);
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0].alignment, Alignment::left);
  EXPECT_EQ(cells[1].alignment, Alignment::center);
  EXPECT_EQ(cells[2].alignment, Alignment::right);
  // The cell's source range keeps the backslash; the code event's text drops it.
  EXPECT_EQ(md.substr(cells[3].start, cells[3].end - cells[3].start), "`x\\|y`");
  auto code = of_kind(events, EventKind::code);
  ASSERT_EQ(code.size(), 1u);
  EXPECT_EQ(code[0].text, "x|y");
  EXPECT_EQ(starts(events, Tag::table_head).size(), 1u);
  EXPECT_EQ(starts(events, Tag::table_row).size(), 1u);
}

TEST(Tables, HeadAndDelimiterMustAgreeOnColumns) {
  // One delimiter column against two head columns means no table, only a paragraph.
  EXPECT_EQ(markdown_to_html("| a | b |\n| - |\n"), "<p>| a | b |\n| - |</p>\n");
}

TEST(Alerts, KindsInAnyCaseAloneOnTheFirstLine) {
  struct Case {
    std::string markdown;
    AlertKind alert;
  };
  // The alert marker matches in any case and may have trailing spaces. Text after it, an unknown
  // kind, or a marker on a later line gives none.
  const std::vector<Case> cases = {
      {"> [!NOTE]\n> a\n", AlertKind::note},        {"> [!tip]\n> a\n", AlertKind::tip},
      {"> [!Important]  \n> a\n", AlertKind::important},
      {"> [!WARNING]\n> a\n", AlertKind::warning},  {"> [!caution]\n", AlertKind::caution},
      {"> [!NOTE] inline\n", AlertKind::none},      {"> [!OTHER]\n> a\n", AlertKind::none},
      {"> a\n> [!NOTE]\n", AlertKind::none},
  };
  for (const Case& c : cases) {
    EventList events = parse_events(c.markdown);
    auto quotes = starts(events, Tag::block_quote);
    ASSERT_EQ(quotes.size(), 1u) << c.markdown;
    EXPECT_EQ(quotes[0].alert, c.alert) << c.markdown;
    if (c.alert != AlertKind::none) {
      // For a recognised alert, the marker is removed from the text, and the quote's range still
      // spans the whole input.
      EXPECT_EQ(all_text(events).find("[!"), std::string::npos) << c.markdown;
      EXPECT_EQ(c.markdown.substr(quotes[0].start, quotes[0].end - quotes[0].start), c.markdown);
    }
  }
}

TEST(Alerts, NestedQuoteCarriesItsOwnAlert) {
  EventList events = parse_events("> > [!TIP]\n> > x\n");
  auto quotes = starts(events, Tag::block_quote);
  ASSERT_EQ(quotes.size(), 2u);
  // Only the inner quote, where the marker stands, gets the alert.
  EXPECT_EQ(quotes[0].alert, AlertKind::none);
  EXPECT_EQ(quotes[1].alert, AlertKind::tip);
}

TEST(HeadingAttributes, RemovedFromTheTextAndReported) {
  struct Case {
    std::string markdown;
    std::string text;
    std::string id;
    std::string classes;
  };
  // The id is reported in text and the classes in title, joined by spaces; key=value pairs are not
  // reported. Braces need a space before them and valid contents, and may stand on either side of
  // a closing hash run.
  const std::vector<Case> cases = {
      {"# Title {#intro .a .b key=v k2=\"x y\"}\n", "Title", "intro", "a b"},
      {"# Title {#id} ##\n", "Title", "id", ""},
      {"# Title ## {#id}\n", "Title", "id", ""},
      {"Setext {.cls}\n===\n", "Setext", "", "cls"},
      {"# Title {}\n", "Title {}", "", ""},
      {"# Title{#id}\n", "Title{#id}", "", ""},
      {"# Title {not valid}\n", "Title {not valid}", "", ""},
      {"# {#only}\n", "", "only", ""},
  };
  for (const Case& c : cases) {
    EventList events = parse_events(c.markdown);
    auto h = starts(events, Tag::heading);
    ASSERT_EQ(h.size(), 1u) << c.markdown;
    EXPECT_EQ(all_text(events), c.text) << c.markdown;
    EXPECT_EQ(h[0].text, c.id) << c.markdown;
    EXPECT_EQ(h[0].title, c.classes) << c.markdown;
  }
}

TEST(DefinitionLists, TermsAndDefinitions) {
  // Only the line directly above the first ':' becomes a term. "Def 2b" after a blank line still
  // belongs to Term 2, giving four definitions and a loose list.
  const std::string md =
      "Intro line\nTerm 1\n: Def 1a\n: Def 1b\n  continued\n\nTerm 2\n: Def 2\n\n: Def 2b\n";
  EventList events = parse_events(md);
  ASSERT_EQ(testing::check_event_invariants(md, events), "");
  EXPECT_EQ(starts(events, Tag::definition_list).size(), 1u);
  auto titles = starts(events, Tag::definition_list_title);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(md.substr(titles[0].start, titles[0].end - titles[0].start), "Term 1\n");
  auto defs = starts(events, Tag::definition_list_definition);
  ASSERT_EQ(defs.size(), 4u);
  EXPECT_EQ(md.substr(defs[1].start, defs[1].end - defs[1].start), ": Def 1b\n  continued\n");
  EXPECT_FALSE(starts(events, Tag::definition_list)[0].tight);
  EXPECT_EQ(markdown_to_html("A\n: b\n"), "<dl>\n<dt>A</dt>\n<dd>b</dd>\n</dl>\n");
  // A ':' line with no term before it stays a paragraph.
  EXPECT_EQ(markdown_to_html(": alone\n"), "<p>: alone</p>\n");
}

TEST(Text, EntitiesEscapesAndNul) {
  // The length 28 keeps the embedded NUL. "&#0;" and the NUL each become U+FFFD, and "\a" keeps
  // its backslash because 'a' is not escapable.
  EventList events = parse_events(std::string("&copy; &#x41; &#0; \\# \\a a\0b", 28));
  // The literal is split so that 'b' is not read as part of the \xBD escape.
  EXPECT_EQ(all_text(events), "\xC2\xA9 A \xEF\xBF\xBD # \\a a\xEF\xBF\xBD" "b");
}

TEST(CodeSpans, ClosersAreFoundWhateverCameBefore) {
  struct Case {
    std::string markdown;
    std::string html;
  };
  // One hundred backticks.
  const std::string long_run(100, '`');
  const std::vector<Case> cases = {
      // An unmatched run first, then a span that passes a run of the length a later span uses.
      {"````` ` ``` ` ``` x ```\n", "<p>````` <code>```</code> <code>x</code></p>\n"},
      {"`` a ` b `` ` c `\n", "<p><code>a ` b</code> <code>c</code></p>\n"},
      {"``` a `` ``` `` b ``\n", "<p><code>a ``</code> <code>b</code></p>\n"},
      // Runs longer than any table open and close spans too.
      {long_run + " x " + long_run + "\n", "<p><code>x</code></p>\n"},
      {long_run + " x " + long_run + "` " + long_run + " y " + long_run + "\n",
       "<p><code>x " + long_run + "`</code> y " + long_run + "</p>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(markdown_to_html(c.markdown), c.html) << c.markdown;
}

TEST(Robustness, EmptyAndWhitespaceInputs) {
  // Each degenerate input must still give events that pass every invariant; an empty report means
  // none failed.
  for (std::string md : {"", "\n", "   ", "\r\n\r\n", "\t", ">", "-", "#", "```", "|", "[^x]:"}) {
    EventList events = parse_events(md);
    EXPECT_EQ(testing::check_event_invariants(md, events), "") << md;
  }
}

}  // namespace
}  // namespace vorlen::commonmark

namespace vorlen::commonmark {
namespace {

TEST(Concurrency, ParallelParsesGiveTheSameEvents) {
  const std::string md =
      "# T {#t}\n\n> [!NOTE]\n> a *b* [c](/d)\n\n- [x] e\n  1. f `g`\n\n| h | i |\n|---|---|\n"
      "| j | k |\n\nTerm\n: def[^1]\n\n[^1]: note\n";
  // The description of one sequential parse is the reference.
  const std::string expected = testing::describe_events(md, parse_events(md));
  std::vector<std::string> results(64);
  // Each task writes only its own slot, so no lock is needed. State shared between concurrent
  // parses would show up as differing descriptions.
  support::parallel_for(results.size(),
                        [&](std::size_t i) { results[i] = testing::describe_events(md, parse_events(md)); });
  for (const std::string& r : results) EXPECT_EQ(r, expected);
}

}  // namespace
}  // namespace vorlen::commonmark
