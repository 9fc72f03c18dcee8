// Reads the example blocks of a specification file; "→" stands for a tab in them.
#include "spec_examples.hpp"

#include <fstream>
#include <sstream>

namespace vorlen::commonmark::testing {
namespace {

// Copies s byte by byte and replaces each occurrence of the multi-byte arrow sequence with one
// tab. Near the end, compare sees fewer bytes than the arrow has, which never matches, so trailing
// bytes are copied unchanged.
std::string untab(std::string s) {
  const std::string arrow = "\xE2\x86\x92";
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, arrow.size(), arrow) == 0) {
      out.push_back('\t');
      i += arrow.size();
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

}  // namespace

// Works as a line-driven state machine. An opening fence line starts an example, lines up to a
// lone "." are its markdown, and lines up to the bare fence are its HTML. Each line gets back the
// newline that getline removed. An example still open at end of file is never added.
std::vector<SpecExample> read_spec_examples(const std::string& path) {
  std::ifstream in(path);
  std::vector<SpecExample> out;
  if (!in) return out;
  const std::string fence = "````````````````````````````````";
  std::string line;
  int line_number = 0;
  int state = 0;  // 0 outside, 1 markdown, 2 html
  SpecExample current;
  std::string section;
  while (std::getline(in, line)) {
    ++line_number;
    if (state == 0) {
      if (line.rfind(fence + " example", 0) == 0) {
        current = SpecExample{};
        current.line = line_number;
        current.section = section;
        // 8 is the length of " example"; what follows it, with leading spaces removed, is the
        // kind.
        std::string rest = line.substr(fence.size() + 8);
        while (!rest.empty() && rest.front() == ' ') rest.erase(rest.begin());
        current.kind = rest;
        state = 1;
      } else if (!line.empty() && line[0] == '#') {
        std::size_t i = line.find_first_not_of('#');
        // For example, "## Tabs" gives i = 2 and the section "Tabs", while a line made only of '#'
        // clears the section.
        section = i == std::string::npos ? "" : line.substr(i + 1);
      }
    } else if (state == 1) {
      if (line == ".") {
        state = 2;
      } else {
        current.markdown += line + "\n";
      }
    } else {
      if (line == fence) {
        // The arrows are replaced only once the example is complete, so whole fields are converted
        // in one pass.
        current.markdown = untab(current.markdown);
        current.html = untab(current.html);
        current.number = static_cast<int>(out.size()) + 1;
        out.push_back(current);
        state = 0;
      } else {
        current.html += line + "\n";
      }
    }
  }
  return out;
}

}  // namespace vorlen::commonmark::testing
