// Parser links through parse: external or local, target and fragment, kinds, display text and raw source.
#include <gtest/gtest.h>

#include "memory/markdown/helpers/links.hpp"
#include "memory/markdown/main/parse.hpp"

namespace vorlen::memory::markdown {
namespace {

TEST(MarkdownLinks, ExternalDestinations) {
  // A destination is external when it starts with "//" or with a scheme of ASCII letters, digits,
  // "+", "." and "-" followed by ":"; an empty prefix, or a space, underscore, slash or non-ASCII
  // byte before the colon, makes it local.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"//cdn.example/x", true}, {"/abs/path.md", false}, {"https://a.b/c#d", true}, {"mailto:x@y", true},
      {"notes.md:12", true},     {"c++:x", true},         {"a.b-c:x", true},        {":x", false},
      {"a b:x", false},          {"a_b:x", false},        {"a/b:x", false},         {"\xC3\xA9:x", false},
      {"plain.md", false},       {"/", false},            {"", false},              {"#frag", false},
  };
  for (const auto& [destination, external] : cases) {
    EXPECT_EQ(links::is_external_destination(destination), external) << destination;
  }
}

TEST(MarkdownLinks, TargetsFragmentsAndKinds) {
  struct Case {
    std::string markdown;
    LinkSyntaxKind kind;
    std::string target;
    std::optional<std::string> fragment;
  };
  // Local targets split at the first "#" into target and fragment, an empty fragment becomes
  // absent, and angle brackets allow spaces; external targets keep their "#" and get no fragment;
  // backslash escapes and entities are decoded in the target.
  const std::vector<Case> cases = {
      {"[a](notes.md)", LinkSyntaxKind::Markdown, "notes.md", std::nullopt},
      {"[a](notes.md#)", LinkSyntaxKind::Markdown, "notes.md", std::nullopt},
      {"[a](<#Open Questions>)", LinkSyntaxKind::Markdown, "", "Open Questions"},
      {"[a](x.md#one#two)", LinkSyntaxKind::Markdown, "x.md", "one#two"},
      {"[a](https://e.com/p#frag)", LinkSyntaxKind::ExternalUrl, "https://e.com/p#frag", std::nullopt},
      {"[a](//host/p#frag)", LinkSyntaxKind::ExternalUrl, "//host/p#frag", std::nullopt},
      {"[a](/local/x.md)", LinkSyntaxKind::Markdown, "/local/x.md", std::nullopt},
      {"[a]()", LinkSyntaxKind::Markdown, "", std::nullopt},
      {"[a](x%20y.md)", LinkSyntaxKind::Markdown, "x%20y.md", std::nullopt},  // no percent-decoding
      {"[a](x\\_y&amp;.md)", LinkSyntaxKind::Markdown, "x_y&.md", std::nullopt},
      {"<https://example.com/a>", LinkSyntaxKind::ExternalUrl, "https://example.com/a", std::nullopt},
      {"<someone@example.com>", LinkSyntaxKind::ExternalUrl, "someone@example.com", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markdown);
    const ParsedMarkdown p = parse(c.markdown + "\n");
    ASSERT_EQ(p.links.size(), 1u);
    EXPECT_EQ(p.links[0].syntax_kind, c.kind);
    EXPECT_EQ(p.links[0].target, c.target);
    EXPECT_EQ(p.links[0].heading_fragment, c.fragment);
    // The raw source is the link exactly as written, and parser links never carry an alias.
    EXPECT_EQ(p.links[0].raw_source, c.markdown);
    EXPECT_FALSE(p.links[0].alias.has_value());
  }
}

TEST(MarkdownLinks, DisplayText) {
  // Display text is the link text with markup removed: code and emphasis keep their words, an
  // image gives its alt text, a line break becomes a space, and whitespace alone or an empty alt
  // leaves it absent.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"[  ](x.md)", std::nullopt},
      {"[![](i.png)](x.md)", std::nullopt},
      {"[![alt text](i.png)](x.md)", "alt text"},
      {"[see `code` here](x.md)", "see code here"},
      {"[two\nlines](x.md)", "two lines"},
      {"[*strong* word](x.md)", "strong word"},
  };
  for (const auto& [markdown, display] : cases) {
    const ParsedMarkdown p = parse(markdown + "\n");
    ASSERT_EQ(p.links.size(), 1u) << markdown;
    EXPECT_EQ(p.links[0].display_text, display) << markdown;
  }
}

TEST(MarkdownLinks, ReferencesImagesAndOrdinals) {
  // The full, collapsed and shortcut forms all resolve through the one definition, whose
  // destination is split into target and fragment.
  const std::string text = "Use [the ref][r] and [r] and [r][], not [missing].\n\n![img](pic.png)\n\n[r]: target.md#part\n";
  const ParsedMarkdown p = parse(text);
  ASSERT_EQ(p.links.size(), 3u);  // the image and the undefined reference are no links
  EXPECT_EQ(p.links[0].raw_source, "[the ref][r]");
  EXPECT_EQ(p.links[1].raw_source, "[r]");
  EXPECT_EQ(p.links[2].raw_source, "[r][]");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(p.links[i].target, "target.md");
    EXPECT_EQ(p.links[i].heading_fragment, "part");
    // Ordinals follow source order from 1.
    EXPECT_EQ(p.links[i].ordinal, i + 1);
    EXPECT_EQ(p.links[i].source_line, 1u);
  }
  // "Use " is 4 bytes and "[the ref][r]" is 12, so the first link spans 4..16.
  EXPECT_EQ(p.links[0].start_byte, 4u);
  EXPECT_EQ(p.links[0].end_byte, 16u);
}

TEST(MarkdownLinks, MultiLineLinkInsideAQuoteHasItsSourceRange) {
  const std::string text = "> see [a\n> b](x.md) now\n";
  const ParsedMarkdown p = parse(text);
  ASSERT_EQ(p.links.size(), 1u);
  // The raw source keeps the "> " quote marker of its second line, while the display text joins
  // the lines with a space.
  EXPECT_EQ(p.links[0].raw_source, "[a\n> b](x.md)");
  EXPECT_EQ(p.links[0].display_text, "a b");
  EXPECT_EQ(p.links[0].start_line, 1u);
  EXPECT_EQ(p.links[0].end_line, 3u);
}

}  // namespace
}  // namespace vorlen::memory::markdown
