// Reads file paths from standard input and prints, for each, the breadth-first
// walk with parents: "# <path>" then one "<kind> <parent index or ->" per node,
// or "! <message>" when the file does not parse for the target.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "facts/facts/helpers/traversal.hpp"
#include "facts/parsing/main/parse_strict.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dump_shape_parents MAJOR MINOR < paths\n";
    return 2;
  }
  const auto major = static_cast<std::uint8_t>(std::atoi(argv[1]));
  const auto minor = static_cast<std::uint8_t>(std::atoi(argv[2]));
  std::string path;
  std::string out;
  while (std::getline(std::cin, path)) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    const std::string source = contents.str();
    out = "# " + path + "\n";
    auto parsed = vorlen::facts::parsing::parse_strict(source, major, minor);
    if (!parsed) {
      out += "! " + parsed.error().message + "\n";
    } else {
      const auto walk = vorlen::facts::breadth_first_with_parents(parsed->module());
      for (std::size_t i = 0; i < walk.nodes.size(); ++i) {
        out += vorlen::facts::kind_name(walk.nodes[i]);
        out += ' ';
        out += walk.parents[i] == vorlen::facts::kNoParent ? std::string("-") : std::to_string(walk.parents[i]);
        out += '\n';
      }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  return 0;
}
