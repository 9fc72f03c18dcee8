// Plain text of Markdown and code blocks.
#include <gtest/gtest.h>

#include "memory/markdown/helpers/text.hpp"
#include "memory/markdown/main/parse.hpp"

namespace vorlen::memory::markdown {
namespace {

// Blocks are joined by one newline and blank lines collapse. Table cells join with no separator,
// so "| a | b |" gives "ab". Block HTML and comments drop out, while inline tags keep their text.
// Links and images keep their text and alt, footnote references keep their label, task boxes stay,
// and an alert marker line vanishes.
TEST(PlainText, Cases) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"# Heading\n\nA paragraph\nof two lines.\n\n- one\n- two\n", "Heading\nA paragraph\nof two lines.\none\ntwo"},
      {"First.\n\n\n\nSecond.\n", "First.\nSecond."},
      {"| a | b |\n|---|---|\n| c | d |\n", "ab\ncd"},
      {"- [x] done\n- [ ] open\n", "[x] done\n[ ] open"},
      {"<span>word</span> here\n", "word here"},
      {"<div>\nblock html\n</div>\n\nafter\n", "after"},
      {"[link text](https://x.io) and ![alt](i.png)\n", "link text and alt"},
      {"Note[^n].\n\n[^n]: The footnote.\n", "Noten.\nThe footnote."},
      {"   \n\t\n", ""},
      {"<!-- only a comment -->\n", ""},
      {"", ""},
      {"```\n  indented code\n\n  kept\n```\n", "indented code\nkept"},
      {"line one  \nhard break\\\nthen\n", "line one\nhard break\nthen"},
      {"a\n\n***\n\nb\n", "a\nb"},
      {"> quoted *text*\n> more\n", "quoted text\nmore"},
      {"crlf line\r\nnext\r\n", "crlf line\nnext"},
      {"> [!NOTE]\n> Alert body\n", "Alert body"},
      {"~~struck~~ text\n", "struck text"},
      {"Term\n: Definition\n", "Term\nDefinition"},  // the term ends its line
  };
  // Each case is checked twice: through the standalone helper, and as the plain_text of a full
  // parse.
  for (const auto& [markdown, plain] : cases) EXPECT_EQ(text::plain_text(markdown), plain) << markdown;
  // The document's own plain text is the same rule over the whole text.
  for (const auto& [markdown, plain] : cases) EXPECT_EQ(parse(markdown).plain_text, plain) << markdown;
}

TEST(CodeBlocks, FencedIndentedAndNested) {
  // The text holds four blocks in order: a backtick fence with an info string, a bare tilde fence,
  // an indented block, and a fence nested in a list item.
  const std::string text =
      "```  python extra words  \nprint(1)\n```\n\n"
      "~~~\nbare\n~~~\n\n"
      "    indented\n    more\n\n"
      "- item\n\n  ```sh\n  ls\n  ```\n";
  const ParsedMarkdown p = parse(text);
  ASSERT_EQ(p.code_blocks.size(), 4u);
  const MarkdownCodeBlock& fenced = p.code_blocks[0];
  EXPECT_EQ(fenced.kind, MarkdownCodeBlockKind::Fenced);
  // Spaces around the info string are trimmed, and the language is its first word.
  EXPECT_EQ(fenced.info_string, "python extra words");
  EXPECT_EQ(fenced.language, "python");
  // code leaves out both fence lines, while raw_markdown keeps them and the closing newline.
  EXPECT_EQ(fenced.code, "print(1)\n");
  EXPECT_EQ(fenced.raw_markdown, "```  python extra words  \nprint(1)\n```\n");
  EXPECT_EQ(fenced.ordinal, 1u);
  EXPECT_EQ(fenced.source_line, 1u);
  EXPECT_EQ(fenced.start_line, 1u);
  EXPECT_EQ(fenced.end_line, 4u);

  EXPECT_EQ(p.code_blocks[1].kind, MarkdownCodeBlockKind::Fenced);
  // A fence with no info string gives no value at all, not an empty string.
  EXPECT_FALSE(p.code_blocks[1].info_string.has_value());
  EXPECT_FALSE(p.code_blocks[1].language.has_value());

  const MarkdownCodeBlock& indented = p.code_blocks[2];
  EXPECT_EQ(indented.kind, MarkdownCodeBlockKind::Indented);
  EXPECT_FALSE(indented.info_string.has_value());
  // The four-space indent is removed from code but kept in raw_markdown. The blank line after the
  // block belongs to neither.
  EXPECT_EQ(indented.code, "indented\nmore\n");
  EXPECT_EQ(indented.raw_markdown, "    indented\n    more\n");

  const MarkdownCodeBlock& nested = p.code_blocks[3];
  EXPECT_EQ(nested.language, "sh");
  EXPECT_EQ(nested.code, "ls\n");
  // raw_markdown is exactly the text between the block's start and end bytes.
  EXPECT_EQ(nested.raw_markdown, text.substr(nested.start_byte, nested.end_byte - nested.start_byte));
  // The item's indentation is its container prefix, outside the block.
  EXPECT_EQ(nested.raw_markdown, "```sh\n  ls\n  ```\n");
  // Ordinals count every code block in document order, including the one nested in a list.
  EXPECT_EQ(nested.ordinal, 4u);
}

}  // namespace
}  // namespace vorlen::memory::markdown
