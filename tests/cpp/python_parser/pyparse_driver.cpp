// Test driver: parses files, snippets or records strictly and prints the verdict per target.
//
//   vorlen_pyparse [--target 3.N]... [--expression] [--dump] [--tokens] [-c TEXT] [--records] [FILE...]
//
// Prints one line per input and target: "NAME<TAB>3.N<TAB>ok" or
// "NAME<TAB>3.N<TAB>error<TAB>LINE:COLUMN<TAB>MESSAGE". --records reads inputs from standard
// input as "NAME\nLENGTH\nBYTES" records (what the differential harness sends). --dump prints
// the tree dump of the first target instead (each after a "### NAME" line with --records),
// --tokens the token list.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "facts/parsing/main/parse_expression_strict.hpp"
#include "facts/parsing/main/parse_strict.hpp"
#include "python_parser/parse.hpp"
#include "tests/cpp/python_parser/tree_dump.hpp"

namespace {

using namespace vorlen;

// targets holds minor numbers; if none is given, main adds 13.
struct Options {
  std::vector<int> targets;
  bool expression = false;
  bool dump = false;
  bool tokens = false;
  bool records = false;
};

// Replaces tab, newline and carriage return with spaces so a message cannot break the one-line,
// tab-separated format.
std::string clean(const std::string& message) {
  std::string out;
  for (char c : message) out.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
  return out;
}

void report(const Options& o, const std::string& name, const std::string& source, std::string& out) {
  // --tokens takes precedence over --dump, and both use only the first target. The token listing
  // always parses as a module.
  if (o.tokens) {
    python_parser::ParseOptions po;
    po.minor = static_cast<std::uint8_t>(o.targets.front());
    auto r = python_parser::parse(source, po);
    for (const auto& t : r.tokens) {
      out += python_parser::token_kind_name(t.kind);
      out += ' ' + std::to_string(t.start) + '-' + std::to_string(t.end) + ' ';
      out += source.substr(t.start, t.end - t.start);
      out += '\n';
    }
    for (const auto& e : r.syntax_errors) out += "error " + std::to_string(e.start) + " " + e.message + "\n";
    return;
  }
  if (o.dump) {
    if (o.records) out += "### " + name + "\n";
    python_parser::ParseOptions po;
    po.minor = static_cast<std::uint8_t>(o.targets.front());
    po.mode = o.expression ? python_parser::Mode::Expression : python_parser::Mode::Module;
    auto r = python_parser::parse(source, po);
    // Prints "error" when the parse produced neither a module nor an expression.
    if (r.module) {
      out += python_parser::testing::dump_tree(*r.module, r.source);
    } else if (r.expression) {
      out += python_parser::testing::dump_tree(*r.expression, r.source);
    } else {
      out += "error\n";
    }
    return;
  }
  for (int minor : o.targets) {
    std::optional<facts::parsing::ParseFailure> failure;
    if (o.expression) {
      // Strict parsing gets major 3 and each target's minor in turn; a failure supplies the line
      // and column printed below.
      auto r = facts::parsing::parse_expression_strict(source, 3, static_cast<std::uint8_t>(minor));
      if (!r.ok()) failure = r.error();
    } else {
      auto r = facts::parsing::parse_strict(source, 3, static_cast<std::uint8_t>(minor));
      if (!r.ok()) failure = r.error();
    }
    out += name + "\t3." + std::to_string(minor);
    if (failure) {
      out += "\terror\t" + std::to_string(failure->line) + ":" + std::to_string(failure->column) + "\t" +
             clean(failure->message) + "\n";
    } else {
      out += "\tok\n";
    }
  }
}

// Binary mode keeps the bytes exactly, line endings included.
bool read_file(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::pair<std::string, std::string>> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The number after the dot is taken, so 3.12 gives 12. With no dot, find returns npos, npos +
    // 1 wraps to 0, and the whole value (e.g. 12) is read.
    if (arg == "--target" && i + 1 < argc) {
      const std::string v = argv[++i];
      o.targets.push_back(std::atoi(v.substr(v.find('.') + 1).c_str()));
    } else if (arg == "--expression") {
      o.expression = true;
    } else if (arg == "--dump") {
      o.dump = true;
    } else if (arg == "--tokens") {
      o.tokens = true;
    } else if (arg == "--records") {
      o.records = true;
    } else if (arg == "-c" && i + 1 < argc) {
      inputs.emplace_back("<snippet>", argv[++i]);
    } else {
      std::string text;
      if (!read_file(argv[i], text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 2;
      }
      inputs.emplace_back(arg, std::move(text));
    }
  }
  if (o.targets.empty()) o.targets.push_back(13);
  std::string out;
  // Command-line inputs are all reported before any record is read.
  for (const auto& [name, text] : inputs) {
    report(o, name, text, out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  }
  if (o.records) {
    std::string name, length;
    while (std::getline(std::cin, name) && std::getline(std::cin, length)) {
      // A record is a name line, a length line and exactly that many bytes with nothing after
      // them, so the next name starts right after. A non-numeric length reads as 0.
      const std::size_t n = std::strtoull(length.c_str(), nullptr, 10);
      std::string text(n, '\0');
      std::cin.read(text.data(), static_cast<std::streamsize>(n));
      report(o, name, text, out);
      std::fwrite(out.data(), 1, out.size(), stdout);
      // Flushed after each record so that a reader on the pipe gets each verdict before the next
      // record is read.
      std::fflush(stdout);
      out.clear();
    }
  }
  return 0;
}
