// parse as a whole: the empty text, ranges inside the text on odd input, and shared-event output.
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "memory/markdown/helpers/text.hpp"
#include "memory/markdown/main/parse.hpp"

namespace vorlen::memory::markdown {
namespace {

// The empty string must parse to a default-constructed result, so every list is empty and every
// text field holds its default value.
TEST(Parse, EmptyText) {
  const ParsedMarkdown p = parse("");
  EXPECT_EQ(p, ParsedMarkdown{});
}

TEST(Parse, OwnsItsTexts) {
  std::string text = "# Title\n\n- [[link]] #tag\n";
  const ParsedMarkdown p = parse(text);
  // The caller's buffer is overwritten at the same length after parsing. The expectations still
  // see the original text, so the result's source, link and tag texts must be copies and not views
  // into that buffer.
  text.assign(text.size(), 'x');
  EXPECT_EQ(p.source, "# Title\n\n- [[link]] #tag\n");
  EXPECT_EQ(p.links[0].raw_source, "[[link]]");
  EXPECT_EQ(p.tags[0].name, "tag");
}

// Byte ranges must fall within [0, length], and lines are counted from 1. end_line may be one past
// the line count, so an end that falls after the final newline still passes.
template <typename Record>
void expect_inside(const Record& r, std::size_t length, std::size_t lines) {
  EXPECT_LE(r.start_byte, r.end_byte);
  EXPECT_LE(r.end_byte, length);
  EXPECT_GE(r.start_line, 1u);
  EXPECT_LE(r.start_line, r.end_line);
  EXPECT_LE(r.end_line, lines + 1);
}

// Random bytes drawn mostly from Markdown's punctuation, with broken UTF-8.
std::string random_markdown(std::mt19937_64& rng, std::size_t size) {
  // Each byte is drawn on its own, so multibyte sequences get cut apart. The repeated "\n\n" makes
  // a newline twice as likely as any single character.
  static const std::string alphabet = "#*-_[]()<>!|%`~:\\/ \n\n\t>1.)xhttps:/w{}\xC3\xA9\xF0\x9F";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) out.push_back(alphabet[rng() % alphabet.size()]);
  return out;
}

TEST(Parse, EverySpanLiesInsideTheTextOnArbitraryInput) {
  // The fixed seed makes every round reproducible, so a failing input can be regenerated.
  std::mt19937_64 rng(99);
  for (int round = 0; round < 300; ++round) {
    // Lengths run from 0 to 399, so the empty text is among the inputs.
    const std::string text = random_markdown(rng, rng() % 400);
    const ParsedMarkdown p = parse(text);
    // The line count is the number of newlines plus one: "a\nb" gives 2 and "" gives 1.
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const auto& r : p.headings) expect_inside(r, text.size(), lines);
    for (const auto& r : p.sections) expect_inside(r, text.size(), lines);
    for (const auto& r : p.list_items) expect_inside(r, text.size(), lines);
    for (const auto& r : p.code_blocks) expect_inside(r, text.size(), lines);
    for (const auto& r : p.links) expect_inside(r, text.size(), lines);
    for (const auto& r : p.tags) expect_inside(r, text.size(), lines);
    // Link ordinals count from 1 in the order the links appear, with no gaps.
    for (std::size_t i = 0; i < p.links.size(); ++i) ASSERT_EQ(p.links[i].ordinal, i + 1);
    for (const auto& item : p.list_items) {
      // The item's raw end must equal its span with trailing ASCII whitespace trimmed. For
      // example, a span "- a \n" at byte 10 trims to 3 bytes, so raw_end_byte is 13.
      const std::string_view raw = std::string_view(text).substr(item.start_byte, item.end_byte - item.start_byte);
      std::size_t end = raw.size();
      while (end > 0 && std::string_view(" \t\n\r\v\f").find(raw[end - 1]) != std::string_view::npos) --end;
      // The equality is checked only when neither of the two multibyte lead bytes in the alphabet
      // occurs anywhere in the text.
      if (text.find('\xC3') == std::string::npos && text.find('\xF0') == std::string::npos) {
        ASSERT_EQ(item.raw_end_byte, item.start_byte + end) << text;
      }
    }
    // HasFailure also catches failures raised inside expect_inside. The loop then stops at the
    // first bad round and reports its input.
    if (HasFailure()) {
      ADD_FAILURE() << "input: " << text;
      return;
    }
  }
}

// Documents made of lines that end, start or continue blocks around headings.
std::string random_document(std::mt19937_64& rng) {
  // The pool covers lines that open, close or continue blocks, plus headings inside quotes and
  // items. The two empty strings make blank lines more likely.
  static const std::vector<std::string> lines = {
      "# Title",   "## Section",   "### Deeper",  "Setext",       "===",          "---",        "- item",
      "  - nested", "> quote",     "> ## Quoted heading", "- ## Item heading", "```",  "~~~ py",  "    code",
      "| a | b |", "|---|---|",    "| c | d |",   "Term",         ": definition", "[x]: /url",  "[^1]: note",
      "text [x] and [^1]",         "",            "",             "<div>",        "</div>",     "<!--",
      "-->",       "1. one",       "   # Indented heading",       "\t# Tab",    "para line",  "***",
      "# Attr {#id .c}",           "[[w]] #t http://a.io",        "#",            "> [!NOTE]",  "lazy line",
      "  continued",               "- [ ] box",   "   ",          "#### Four\r",
  };
  std::string out;
  // Each document has 0 to 29 lines, so empty documents occur.
  const std::size_t count = rng() % 30;
  // Half the documents hold no definitions, so that their slices' texts come from the shared events.
  const bool definitions = rng() % 2 == 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& line = lines[rng() % lines.size()];
    // When definitions are off, any line containing "]:" is skipped, which drops both link and
    // footnote definitions.
    if (!definitions && line.find("]:") != std::string::npos) continue;
    out += line;
    // One line in eight ends in CRLF.
    out += rng() % 8 == 0 ? "\r\n" : "\n";
  }
  // One document in four loses its last character, which ends it without a final newline. A CRLF
  // ending keeps a trailing '\r'.
  if (rng() % 4 == 0 && !out.empty()) out.pop_back();
  return out;
}

TEST(Parse, SliceTextsFromSharedEventsEqualThoseOfSlicesParsedAlone) {
  std::mt19937_64 rng(5);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = random_document(rng);
    const ParsedMarkdown p = parse(text);
    // The plain text that parse builds from its shared events must match text::plain_text run on
    // the slice's raw Markdown alone, for the preamble and for every section.
    ASSERT_EQ(p.preamble_plain_text, text::plain_text(p.preamble_raw_markdown)) << text;
    for (const MarkdownSection& s : p.sections) ASSERT_EQ(s.plain_text, text::plain_text(s.raw_markdown)) << text;
  }
}

}  // namespace
}  // namespace vorlen::memory::markdown
