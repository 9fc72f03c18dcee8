// markdown_to_html: reads Markdown on standard input and writes the test renderer's HTML on standard output.
// Footnotes are written as cmark-gfm writes them; `--footnotes=examples` writes them as the
// extension examples do.
#include <iostream>
#include <iterator>
#include <string>

#include "html_renderer.hpp"

int main(int argc, char** argv) {
  using vorlen::commonmark::testing::FootnoteStyle;
  FootnoteStyle style = FootnoteStyle::cmark_gfm;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--footnotes=examples") style = FootnoteStyle::examples;
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::cout << vorlen::commonmark::testing::markdown_to_html(input, style);
  return 0;
}
