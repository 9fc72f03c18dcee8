// The scanner through parse: wikilinks, embeds, bare URLs and tags, and the regions masked from them.
#include <gtest/gtest.h>

#include "memory/markdown/main/parse.hpp"

namespace vorlen::memory::markdown {
namespace {

// Targets of links of one kind, in link order.
std::vector<std::string> targets(const ParsedMarkdown& p, LinkSyntaxKind kind) {
  std::vector<std::string> out;
  for (const auto& l : p.links) {
    if (l.syntax_kind == kind) out.push_back(l.target);
  }
  return out;
}

// Tag names, in tag order.
std::vector<std::string> tag_names(const ParsedMarkdown& p) {
  std::vector<std::string> out;
  for (const auto& t : p.tags) out.push_back(t.name);
  return out;
}

using Names = std::vector<std::string>;

TEST(Scanner, MaskedRegionsHideEverything) {
  // Each text hides a wikilink, a bare URL and a tag inside a code span, fenced or indented code,
  // a link's text or destination, an autolink, front matter or a "%%" comment.
  const std::vector<std::string> masked = {
      "`[[a]] http://x.io #tag`\n",
      "```\n[[a]] http://x.io #tag\n```\n",
      "    [[a]] http://x.io #tag\n",
      "[text [[a]] #tag](http://x.io)\n",
      "<http://x.io/#tag>\n",
      "---\n[[a]] http://x.io #tag\n---\nafter\n",
      "---\n[[a]] http://x.io #tag\n...\n",
      "%% [[a]] http://x.io #tag %%\n",
      "text %% [[a]] http://x.io #tag\nand more lines [[b]]\n",  // an unclosed comment masks the rest
  };
  for (const std::string& text : masked) {
    SCOPED_TRACE(text);
    const ParsedMarkdown p = parse(text);
    EXPECT_TRUE(targets(p, LinkSyntaxKind::Wikilink).empty());
    // A link destination or autolink is itself an ExternalUrl link, so one may appear.
    EXPECT_TRUE(targets(p, LinkSyntaxKind::ExternalUrl).size() <= 1);  // only the parser's own link
    EXPECT_TRUE(p.tags.empty());
  }
  // Front matter needs a closing line of exactly "---" or "...".
  EXPECT_EQ(targets(parse("---\n[[a]]\n--- \n"), LinkSyntaxKind::Wikilink), Names{"a"});
  // Without a closing line the front matter is not masked.
  EXPECT_EQ(targets(parse("---\n[[a]]\n"), LinkSyntaxKind::Wikilink), Names{"a"});
  // Unmasked and with no final line feed, the tag is still found.
  EXPECT_EQ(tag_names(parse("---\n#tag")), Names{"tag"});
  // A carriage return before the line feed still closes the front matter, so only [[b]] is found.
  EXPECT_EQ(targets(parse("---\r\n[[a]]\r\n---\r\n[[b]]\n"), LinkSyntaxKind::Wikilink), Names{"b"});
}

TEST(Scanner, Wikilinks) {
  // Target and fragment split at the first "#", the alias follows "|", and each part is trimmed; a
  // "#" inside the alias is kept, and the alias is also the display text.
  const ParsedMarkdown p = parse("See [[ Target Doc # Some Heading | Shown # alias ]] and ![[pic.png]] here.\n");
  ASSERT_EQ(p.links.size(), 2u);
  const MarkdownLink& w = p.links[0];
  EXPECT_EQ(w.syntax_kind, LinkSyntaxKind::Wikilink);
  EXPECT_EQ(w.target, "Target Doc");
  EXPECT_EQ(w.heading_fragment, "Some Heading");
  EXPECT_EQ(w.alias, "Shown # alias");
  EXPECT_EQ(w.display_text, "Shown # alias");
  EXPECT_EQ(w.raw_source, "[[ Target Doc # Some Heading | Shown # alias ]]");
  EXPECT_EQ(w.start_byte, 4u);
  EXPECT_EQ(w.ordinal, 1u);
  // "![[...]]" gives an Embed; with no alias it has no display text.
  const MarkdownLink& e = p.links[1];
  EXPECT_EQ(e.syntax_kind, LinkSyntaxKind::Embed);
  EXPECT_EQ(e.target, "pic.png");
  EXPECT_EQ(e.raw_source, "![[pic.png]]");
  EXPECT_FALSE(e.alias.has_value());
  EXPECT_FALSE(e.display_text.has_value());

  const ParsedMarkdown heading_only = parse("[[#Local Heading]]\n");
  ASSERT_EQ(heading_only.links.size(), 1u);
  EXPECT_EQ(heading_only.links[0].target, "");
  EXPECT_EQ(heading_only.links[0].heading_fragment, "Local Heading");

  // Empty content, an alias with no target and a bare "#" are each rejected.
  EXPECT_TRUE(parse("[[ ]] [[|alias]] [[#]]\n").links.empty());
  // Scanning resumes after the rejected construct's brackets.
  EXPECT_EQ(targets(parse("[[ ]]]] [[ok]]\n"), LinkSyntaxKind::Wikilink), Names{"ok"});
}

TEST(Scanner, BrokenWikilinkResumesOneByteOn) {
  // The first construct breaks at the line feed; the scan goes on inside it.
  const ParsedMarkdown p = parse("[[broken\n[[good]] #tag http://x.io\n");
  // Every construct after the break is still found.
  EXPECT_EQ(targets(p, LinkSyntaxKind::Wikilink), Names{"good"});
  EXPECT_EQ(tag_names(p), Names{"tag"});
  EXPECT_EQ(targets(p, LinkSyntaxKind::ExternalUrl), Names{"http://x.io"});
  // A bare URL or tag inside an accepted wikilink is not found.
  const ParsedMarkdown inside = parse("[[http://x.io #t]]\n");
  EXPECT_EQ(targets(inside, LinkSyntaxKind::Wikilink), Names{"http://x.io"});
  EXPECT_TRUE(targets(inside, LinkSyntaxKind::ExternalUrl).empty());
  EXPECT_TRUE(inside.tags.empty());
}

TEST(Scanner, BareUrls) {
  const std::vector<std::pair<std::string, Names>> cases = {
      {"Go to https://example.com/path.\n", {"https://example.com/path"}},
      {"Lists http://a.io, http://b.io!\n", {"http://a.io", "http://b.io"}},
      {"Slash https://example.com/dir/ kept\n", {"https://example.com/dir/"}},
      {"(see https://example.com/x) done\n", {"https://example.com/x"}},
      {"xhttp://no 1http://no -http://no /http://no _http://no\n", {}},
      {"http:// alone\n", {"http://"}},
      {"HTTP://upper.case\n", {}},
      {"![i](https://img.example/p.png)\n", {"https://img.example/p.png"}},
      {"<a href=\"https://html.example/a\">x</a>\n", {"https://html.example/a"}},
      {"[[x]]https://after.wiki\n", {"https://after.wiki"}},  // "]" does not forbid it, and the mask ends before
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(targets(parse(text), LinkSyntaxKind::ExternalUrl), expected) << text;
  }
  // Only the scanner sees URLs joined by a comma, and the second overlaps the first.
  const ParsedMarkdown joined = parse("http://a.com,http://b.com\n");
  ASSERT_EQ(joined.links.size(), 2u);
  EXPECT_EQ(joined.links[0].target, "http://a.com,http://b.com");
  EXPECT_EQ(joined.links[0].start_byte, 0u);
  EXPECT_EQ(joined.links[0].end_byte, 25u);
  EXPECT_EQ(joined.links[1].target, "http://b.com");
  EXPECT_EQ(joined.links[1].start_byte, 13u);
  // Bare URLs use the target as both raw source and display text.
  for (const auto& l : joined.links) {
    EXPECT_EQ(l.display_text, l.target);
    EXPECT_EQ(l.raw_source, l.target);
  }
  // A "#" inside a URL after "?" is a tag as well.
  EXPECT_EQ(tag_names(parse("https://e.com/p?#frag\n")), Names{"frag"});
}

TEST(Scanner, Tags) {
  // A tag needs no letter, digit, "#", "-", "/", "\" or "_" right before its "#"; digits and
  // slashes alone are rejected, each "/"-part must be non-empty, trailing "." and "," are cut, and
  // a "{" before it is allowed.
  const std::vector<std::pair<std::string, Names>> cases = {
      {"#tag and #Second-one, #with_under.\n", {"tag", "Second-one", "with_under"}},
      {"# heading marker\n", {}},
      {"end #\n", {}},
      {"end #", {}},
      {"a#b 1#c ##d -#e /#f \\#g _#h\n", {}},
      {"#123 #1/2 #2024/05 #v1\n", {"v1"}},
      {"#/a #a/ #a//b #a/b\n", {"a/b"}},
      {"#\xC3\xA9t\xC3\xA9 #\xD9\xA3x\n", {"\xC3\xA9t\xC3\xA9", "\xD9\xA3x"}},
      {"![alt #inalt](i.png)\n", {"inalt"}},
      {"# Title {#custom-id}\n", {"custom-id"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(tag_names(parse(text)), expected) << text;
  const ParsedMarkdown p = parse("x\n #Tag.\n");
  ASSERT_EQ(p.tags.size(), 1u);
  EXPECT_EQ(p.tags[0].ordinal, 1u);
  EXPECT_EQ(p.tags[0].raw_source, "#Tag");
  EXPECT_EQ(p.tags[0].source_line, 2u);
  EXPECT_EQ(p.tags[0].start_byte, 3u);
  EXPECT_EQ(p.tags[0].end_byte, 7u);
  EXPECT_EQ(p.tags[0].end_line, 3u);
}

}  // namespace
}  // namespace vorlen::memory::markdown
