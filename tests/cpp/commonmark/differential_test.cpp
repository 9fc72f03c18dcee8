// Compares the test renderer's HTML with Debian's cmark-gfm on real and generated Markdown where the dialects agree.
#include <gtest/gtest.h>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commonmark/parse_events.hpp"
#include "event_invariants.hpp"
#include "html_renderer.hpp"

namespace vorlen::commonmark {
namespace {

// cmark-gfm with the flags `--unsafe -e table -e strikethrough -e tasklist -e footnotes`.
std::string cmark_gfm_html(const std::string& markdown) {
  // Registering the core extensions lets the lookups by name below find table, strikethrough and
  // tasklist. Each call builds its own parser, so nothing is carried from one comparison to the
  // next.
  cmark_gfm_core_extensions_ensure_registered();
  // The same options go to both parsing and rendering. UNSAFE keeps raw HTML in the output.
  // Footnotes are turned on by a parser option here, not attached as an extension.
  const int options = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;
  cmark_parser* parser = cmark_parser_new(options);
  for (const char* name : {"table", "strikethrough", "tasklist"})
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
  cmark_parser_feed(parser, markdown.data(), markdown.size());
  cmark_node* doc = cmark_parser_finish(parser);
  // Passing the parser's extension list lets table, strikethrough and tasklist nodes render as
  // HTML. The library allocates the returned string, which is freed with free once it has been
  // copied.
  char* html = cmark_render_html(doc, options, cmark_parser_get_syntax_extensions(parser));
  std::string out(html);
  free(html);
  cmark_node_free(doc);
  cmark_parser_free(parser);
  return out;
}

// Uses the footnote markup that cmark-gfm writes, so the two outputs can be compared byte for
// byte.
std::string ours(const std::string& markdown) {
  return testing::markdown_to_html(markdown, testing::FootnoteStyle::cmark_gfm);
}

// Gathers non-empty .md and .markdown files under 1,000,000 bytes from fixed system roots, capped
// at 2000 paths.
std::vector<std::filesystem::path> machine_markdown_files() {
  std::vector<std::filesystem::path> out;
  for (const char* root : {"/usr/share/doc", "/usr/lib", "/usr/local/lib", "/root/.pyenv", "/opt"}) {
    // The error_code overloads keep a missing root or an unreadable entry from throwing. Any error
    // ends the walk of that root, and the next root starts with a fresh code.
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        root, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      // Symlinked files are skipped, so only regular files are read.
      if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
      const auto& p = it->path();
      if (p.extension() != ".md" && p.extension() != ".markdown") continue;
      auto size = it->file_size(ec);
      if (!ec && size > 0 && size < 1'000'000) out.push_back(p);
    }
  }
  // Sorting before the cap keeps the same first 2000 paths on every run. unique drops any path
  // seen twice.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  if (out.size() > 2000) out.resize(2000);
  return out;
}

// Each file must pass the structural event checks, and our HTML must equal cmark-gfm's. EXPECT
// lets the loop go on after a failing file, so one run reports every failing path.
TEST(CmarkGfmDifferential, MarkdownFilesOnTheMachine) {
  auto files = machine_markdown_files();
  if (files.empty()) GTEST_SKIP() << "no Markdown files found";
  int compared = 0;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string md = buffer.str();
    EventList events = parse_events(md);
    EXPECT_EQ(testing::check_event_invariants(md, events), "") << path;
    EXPECT_EQ(ours(md), cmark_gfm_html(md)) << path;
    ++compared;
  }
  // Records the number of files compared as a test property.
  RecordProperty("files", compared);
}

// Documents built from fragments on which both dialects agree, nested in random containers.
class Generator {
 public:
  // The same seed always yields the same sequence of documents.
  explicit Generator(std::uint64_t seed) : state_(seed) {}
  std::string document() {
    // Where cmark-gfm has faults of its own, the fragments keep clear of them: a table right
    // after a link reference definition (the definition is lost) and a task marker before a
    // setext underline or inside a container (recognised, and missed, respectively).
    static const std::vector<std::string> kFragments = {
        "plain text with *emphasis*, **strong**, `code` and ~~struck~~ words\n",
        "a [link](/url \"title\") and ![image](/img.png) and <http://auto.link/x>\n",
        "a line with a hard break  \nand a soft\nbreak\n",
        "# Heading *one*\n",
        "Setext heading\n---\n",
        "- item one\n- item two\n  continued\n",
        "1. first\n2. second\n\n   loose paragraph\n",
        "- [ ] open task\n- [x] done task\n\n",
        "> quoted *text*\n> more\n",
        "```python\ndef f():\n    return 1\n```\n",
        "    indented code\n    more code\n",
        "***\n",
        "\n| a | b |\n| :- | -: |\n| c | `d\\|e` |\n| f |\n",
        "<div>\nraw *html*\n</div>\n",
        "[ref link] and [full][ref link]\n\n[ref link]: /ref \"Ref\"\n",
        "footnote[^n] here\n\n[^n]: the note\n",
        "*nested **strong** inside* and __under__score_s_\n",
        "text <span class=\"x\">inline html</span> &amp; &copy; \\* escaped\n",
        "\n",
        "lazy\ncontinuation line\n",
    };
    static const std::vector<std::string> kPrefixes = {"", "", "> ", "- ", "1. ", "  ", "    "};
    std::string out;
    // Between one and eight fragments per document.
    int blocks = 1 + static_cast<int>(next() % 8);
    for (int b = 0; b < blocks; ++b) {
      const std::string& fragment = kFragments[next() % kFragments.size()];
      std::string prefix;
      // cmark-gfm misses task markers inside containers, so they stay at the top level.
      bool task = fragment.find("- [ ]") != std::string::npos;
      // The depth is 0 to 2 levels, and each level draws its own prefix. Two of the seven prefixes
      // are empty, which makes shallow nesting more common.
      int depth = task ? 0 : static_cast<int>(next() % 3);
      for (int d = 0; d < depth; ++d) prefix += kPrefixes[next() % kPrefixes.size()];
      std::string continuation;
      // Later lines keep every '>' and turn every other prefix character into a space. For
      // example, "> - " becomes ">   ", so the fragment's further lines stay inside both the quote
      // and the list item.
      for (char c : prefix) continuation.push_back(c == '>' ? '>' : ' ');
      std::istringstream lines(fragment);
      std::string line;
      bool first = true;
      while (std::getline(lines, line)) {
        // getline drops the newline, so it is added back. Only the first line carries the list or
        // quote markers.
        out += (first ? prefix : continuation) + line + "\n";
        first = false;
      }
      // Half the time a blank line follows the fragment. Otherwise the next fragment comes
      // directly after it and may continue or interrupt it.
      if (next() % 2 == 0) out += "\n";
    }
    return out;
  }

 private:
  // Steps the 64-bit state, which wraps modulo 2^64 as unsigned arithmetic, and returns its upper
  // 31 bits.
  std::uint64_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ >> 33;
  }
  std::uint64_t state_;
};

TEST(CmarkGfmDifferential, GeneratedDocuments) {
  // A fixed seed makes any failing document reproducible by its index.
  Generator gen(20240601);
  int mismatches = 0;
  // Stops after 3000 documents or at the fifth mismatch, whichever comes first, to bound the
  // failure output.
  for (int i = 0; i < 3000 && mismatches < 5; ++i) {
    std::string md = gen.document();
    EventList events = parse_events(md);
    // ASSERT ends the test at the first structural failure and prints the document that caused it.
    ASSERT_EQ(testing::check_event_invariants(md, events), "") << md;
    std::string expected = cmark_gfm_html(md);
    std::string got = ours(md);
    if (got != expected) {
      ++mismatches;
      // Prints the document followed by both renderings, so a mismatch can be read without
      // rerunning.
      ADD_FAILURE() << "document " << i << ":\n" << md << "--- cmark-gfm\n" << expected << "--- ours\n" << got;
    }
  }
}

}  // namespace
}  // namespace vorlen::commonmark
