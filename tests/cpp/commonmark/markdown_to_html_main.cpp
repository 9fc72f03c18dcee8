// markdown_to_html: reads Markdown on standard input and writes the test renderer's HTML on standard output.
#include <iostream>
#include <iterator>
#include <string>

#include "html_renderer.hpp"

int main() {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::cout << vorlen::commonmark::testing::markdown_to_html(input);
  return 0;
}
