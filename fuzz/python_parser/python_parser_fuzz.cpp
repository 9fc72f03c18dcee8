// Fuzz target: any bytes, any target version and both modes; checks the result's invariants.
//
// The first byte picks the target minor (its low four bits, 7 to 14 and beyond) and the mode
// (bit 4); the rest is the source. Every token and problem must lie inside the source, tokens
// must be ordered, and a tree must come with no syntax error; the tree is walked completely
// (through the dump) so that every node is touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "python_parser/parse.hpp"
#include "tests/cpp/python_parser/tree_dump.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using namespace vorlen::python_parser;
  ParseOptions options;
  options.minor = static_cast<std::uint8_t>(5 + (data[0] & 0x0F));
  options.mode = (data[0] & 0x10) ? Mode::Expression : Mode::Module;
  const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
  const ParseResult r = parse(source, options);
  std::uint32_t last = 0;
  for (const Token& t : r.tokens) {
    check(t.start <= t.end && t.end <= source.size());
    check(t.start >= last || t.kind == TokenKind::Dedent || t.kind == TokenKind::Newline ||
          t.kind == TokenKind::EndMarker || t.kind == TokenKind::Error);
    last = std::max(last, t.start);
  }
  for (const Token& t : r.comments) check(t.start < t.end && t.end <= source.size() && source[t.start] == '#');
  for (const Problem& p : r.syntax_errors) check(p.start <= source.size() && !p.message.empty());
  for (const Problem& p : r.unsupported) check(p.start <= p.end && p.end <= source.size());
  const bool tree = r.module != nullptr || r.expression != nullptr;
  check(tree == r.syntax_errors.empty());
  if (r.module) check(!testing::dump_tree(*r.module, r.source).empty());
  if (r.expression) check(!testing::dump_tree(*r.expression, r.source).empty());
  return 0;
}
