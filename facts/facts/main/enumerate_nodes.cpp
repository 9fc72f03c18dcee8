// Node listing: a strict parse, then one breadth-first walk.
#include "facts/facts/main/enumerate_nodes.hpp"

#include "facts/parsing/main/parse_strict.hpp"

namespace vorlen::facts {

// Returns the parser's failure unchanged when the strict parse fails; otherwise it returns one
// entry for every node reached from the module root, each with its kind name and a span that may
// be absent.
support::Result<std::vector<LocatedNode>, parsing::ParseFailure> enumerate_nodes(std::string_view source,
                                                                                std::uint8_t major,
                                                                                std::uint8_t minor) {
  auto parsed = parsing::parse_strict(source, major, minor);
  if (!parsed) return support::err(std::move(parsed).error());
  const parsing::ParsedModule& result = parsed.value();
  // Spans are measured against the parsed module's own source text, so the line index is built
  // over that text.
  const positions::LineIndex index = positions::LineIndex::of(result.source());
  std::vector<LocatedNode> located;
  // The order of the list is the breadth-first order of the walk that starts at the module node.
  for (const ShapeNode& node : breadth_first_from(ShapeNode::module(&result.module()))) {
    located.push_back(LocatedNode{kind_name(node), span(node, index, result.source())});
  }
  return located;
}

}  // namespace vorlen::facts
