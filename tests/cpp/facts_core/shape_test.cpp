// Child order, parents and spans of the shape view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facts/facts/helpers/traversal.hpp"
#include "facts/parsing/main/parse_strict.hpp"

namespace vorlen::facts {
namespace {

// Parses strictly with the shared version arguments and reports a parse error as a non-fatal
// failure with the parser's message.
parsing::ParsedModule parse(std::string_view source) {
  auto parsed = parsing::parse_strict(source, 3, 13);
  if (!parsed) ADD_FAILURE() << parsed.error().message;
  return std::move(parsed).value();
}

// Lists kind_name for each node in breadth-first order from the module. A table row therefore
// reads level by level, with each node's children kept in their child order.
std::vector<std::string> kinds(std::string_view source) {
  const auto parsed = parse(source);
  std::vector<std::string> out;
  for (const ShapeNode& node : breadth_first_from(ShapeNode::module(&parsed.module()))) out.push_back(kind_name(node));
  return out;
}

using Kinds = std::vector<std::string>;

TEST(Shape, ChildOrderTable) {
  struct Case {
    const char* source;
    Kinds expected;
  };
  // Example: in the if/else row, the If's children are the test a, then the body Expr and the else
  // Expr, and only then the two Names under those Exprs. In the def row, arguments comes before
  // Pass, and all four arg nodes come before the two default Constants.
  const Case cases[] = {
      {"if a: x\n", {"Module", "If", "Name", "Expr", "Name"}},
      {"if a: x\nelse: y\n", {"Module", "If", "Name", "Expr", "Expr", "Name", "Name"}},
      {"def f(a, b=1, *, c, d=2): pass\n",
       {"Module", "FunctionDef", "arguments", "Pass", "arg", "arg", "arg", "arg", "Constant", "Constant"}},
      {"sum((x for x in y))\n", {"Module", "Expr", "Call", "Name", "GeneratorExp", "Name", "comprehension", "Name", "Name"}},
      {"class C: pass\n", {"Module", "ClassDef", "Pass"}},
      {"class C(B, metaclass=M): pass\n", {"Module", "ClassDef", "Name", "keyword", "Pass", "Name"}},
      {"raise\n", {"Module", "Raise"}},
      {"type X[T] = list[T]\n", {"Module", "TypeAlias", "Name", "TypeVar", "Subscript", "Name", "Name"}},
      {"match p:\n    case {1: x, **rest}:\n        pass\n",
       {"Module", "Match", "Name", "match_case", "MatchMapping", "Pass", "Constant", "MatchAs"}},
      {"a + b\n", {"Module", "Expr", "BinOp", "Name", "Name"}},
      {"f'{a}' ''\n", {"Module", "Expr", "JoinedStr", "FormattedValue", "Constant", "Name"}},
      {"t'{a}'\n", {"Module", "Expr", "TemplateStr"}},
  };
  for (const Case& c : cases) {
    // Rows whose source starts with t are skipped here, because they need a later grammar version;
    // the next test parses that source with 14.
    if (std::string_view(c.source).substr(0, 1) == "t") continue;  // template strings need 3.14
    EXPECT_EQ(kinds(c.source), c.expected) << c.source;
  }
}

TEST(Shape, TemplateStringIsALeaf) {
  // Version 14 is needed for t-strings; the 13 used by the parse helper would not accept this
  // source.
  auto parsed = parsing::parse_strict("t'{a}'\n", 3, 14);
  ASSERT_TRUE(parsed) << parsed.error().message;
  Kinds out;
  for (const ShapeNode& node : breadth_first_from(ShapeNode::module(&parsed->module()))) out.push_back(kind_name(node));
  // Unlike JoinedStr, a template string contributes no child nodes.
  EXPECT_EQ(out, (Kinds{"Module", "Expr", "TemplateStr"}));
}

TEST(Traversal, ParentsFollowTheQueue) {
  const auto parsed = parse("def f(a):\n    return a + 1\nx = 2\n");
  // The walk returns the nodes and, in a parallel vector, the index of each node's parent.
  const NodesWithParents walk = breadth_first_with_parents(parsed.module());
  ASSERT_EQ(walk.nodes.size(), walk.parents.size());
  EXPECT_EQ(walk.parents[0], kNoParent);
  // Module, FunctionDef, Assign, arguments, Return, Name x, Constant 2, arg a, BinOp, Name a, Constant 1
  const std::vector<std::uint32_t> expected = {kNoParent, 0, 0, 1, 1, 2, 2, 3, 4, 8, 8};
  EXPECT_EQ(walk.parents, expected);
}

TEST(Traversal, SpansOfParametersAndSpecs) {
  const std::string source = "def f(x: (int), y: ( (str) \\\n  ), *args): pass\nf'{x:>10}'\n";
  const auto parsed = parse(source);
  const auto index = positions::LineIndex::of(parsed.source());
  std::vector<std::pair<std::string, std::optional<Span>>> spans;
  for (const ShapeNode& node : breadth_first_from(ShapeNode::module(&parsed.module()))) {
    spans.emplace_back(kind_name(node), span(node, index, parsed.source()));
  }
  std::vector<Span> args;
  std::optional<Span> spec;
  for (const auto& [kind, node_span] : spans) {
    // Collects the three parameter spans, plus the format-spec JoinedStr, which is told apart from
    // the outer f-string by its start column 4.
    if (kind == "arg") args.push_back(*node_span);
    if (kind == "JoinedStr" && node_span->start_column == 4) spec = node_span;
  }
  ASSERT_EQ(args.size(), 3u);
  // Span fields are start line, start column, end line, end column. x: (int) runs from column 6 to
  // column 14, so the annotation's parentheses belong to the parameter's span.
  EXPECT_EQ(args[0], (Span{1, 6, 1, 14}));
  // The closing parentheses after a line continuation still belong to the annotation.
  EXPECT_EQ(args[1], (Span{1, 16, 2, 3}));
  EXPECT_EQ(args[2], (Span{2, 6, 2, 10}));
  ASSERT_TRUE(spec);
  EXPECT_EQ(*spec, (Span{3, 4, 3, 8}));
  // No span: the module, parameter lists, comprehensions, match cases, with items.
  EXPECT_FALSE(spans[0].second);
}

TEST(Traversal, StartOfANodeWithoutSpanIsLineOneColumnZero) {
  const auto parsed = parse("lambda: 0\n");
  const auto index = positions::LineIndex::of(parsed.source());
  for (const ShapeNode& node : breadth_first_from(ShapeNode::module(&parsed.module()))) {
    if (node.variant == ShapeVariant::EmptyParameters) {
      EXPECT_EQ(start_of(node, index, parsed.source()), (std::pair<std::uint32_t, std::uint32_t>{1, 0}));
    }
  }
}

}  // namespace
}  // namespace vorlen::facts
