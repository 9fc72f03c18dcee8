// Reads the examples of a CommonMark-style specification file (markdown, ".", HTML between fences).
#pragma once

#include <string>
#include <vector>

namespace vorlen::commonmark::testing {

struct SpecExample {
  int number = 0;       // 1-based, in file order
  int line = 0;         // line of the opening fence
  std::string section;  // the heading above it
  std::string kind;     // the word after "example" ("" for plain examples)
  std::string markdown;
  std::string html;
};

// An empty list when the file cannot be read.
std::vector<SpecExample> read_spec_examples(const std::string& path);

}  // namespace vorlen::commonmark::testing
