// Reference summaries, assignment targets, literal rows and integer magnitudes; the two shared row caches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "facts/extension/helpers/gateway/program.hpp"
#include "facts/facts/helpers/rule_authoring/literals.hpp"
#include "facts/facts/helpers/traversal.hpp"
#include "facts/facts/helpers/rule_authoring/references.hpp"
#include "facts/facts/main/extract_rule_calls.hpp"
#include "facts/parsing/main/parse_strict.hpp"

namespace vorlen::facts {
namespace {

using Texts = std::vector<std::string>;

// Parses strictly with the shared version arguments and reports a parse error, with its message,
// as a non-fatal failure.
parsing::ParsedModule parse(std::string_view source) {
  auto parsed = parsing::parse_strict(source, 3, 13);
  if (!parsed) ADD_FAILURE() << parsed.error().message;
  return std::move(parsed).value();
}

// Breadth-first order visits outer calls before the calls nested in their arguments, so for g(f())
// this returns g. Since a reference must be returned, the function aborts when there is no call at
// all.
const pp::Call& first_call(const parsing::ParsedModule& parsed) {
  for (const ShapeNode& node : breadth_first_from(ShapeNode::module(&parsed.module()))) {
    if (node.is_expression(pp::ExprKind::Call)) return *node.as_expression()->as<pp::Call>();
  }
  ADD_FAILURE() << "no call";
  std::abort();
}

TEST(RuleAuthoringReferences, StarredAndCallArgumentsAreOther) {
  const auto parsed = parse("g(*args, f(), self.repo.save)\n");
  const auto& args = first_call(parsed).args;
  // Arguments 0 and 1 are the starred *args and the call f(); both classify as other, with every
  // optional field empty.
  for (std::uint32_t i = 0; i < 2; ++i) {
    const QualifiedReferenceRow row = qualified_reference(*args[i]);
    EXPECT_EQ(row, (QualifiedReferenceRow{"other", std::nullopt, std::nullopt, std::nullopt, {}})) << i;
  }
  // A dotted chain gives kind attribute, its full text, the last name, the name just before it,
  // and every part in order.
  EXPECT_EQ(qualified_reference(*args[2]),
            (QualifiedReferenceRow{"attribute", "self.repo.save", "save", "repo", {"self", "repo", "save"}}));
  EXPECT_EQ(reference_base_name(*args[2]), "save");
}

TEST(RuleAuthoringReferences, AssignmentPartsAndStoredNames) {
  const auto parsed = parse("(a, [b, *c]) = d.e = v\nx: int\nx += 1\n");
  const auto& body = parsed.module().body;
  // body[0] chains two targets, the nested tuple and d.e, onto one value.
  const auto chained = assignment_parts(ShapeNode::statement(body[0]));
  ASSERT_TRUE(chained);
  ASSERT_EQ(chained->targets.size(), 2u);
  EXPECT_NE(chained->value, nullptr);
  Texts names;
  // Nested tuple, list and starred targets flatten into their names; d.e stores to an attribute
  // and adds none, so only a, b and c remain.
  for (const pp::Expr* target : chained->targets) stored_target_names(*target, names);
  EXPECT_EQ(names, (Texts{"a", "b", "c"}));
  // An annotation without a value still gives one target, but value is null.
  const auto annotated = assignment_parts(ShapeNode::statement(body[1]));
  ASSERT_TRUE(annotated);
  EXPECT_EQ(annotated->targets.size(), 1u);
  EXPECT_EQ(annotated->value, nullptr);
  // An augmented assignment, and a node that is not a statement, both give no parts.
  EXPECT_FALSE(assignment_parts(ShapeNode::statement(body[2])));
  EXPECT_FALSE(assignment_parts(ShapeNode::module(&parsed.module())));
}

TEST(RuleAuthoringLiterals, StringSourceKeepsTheTextAsWritten) {
  // Five arguments: a string, a parenthesised implicit concatenation across a comment and a line
  // break, a starred argument, a bytes concatenation, and a hexadecimal integer.
  const std::string source = "f(\"s\", (u'a'  # one\n   r\"\\d\"), *xs, b'x' b\"y\", 0x10)\n";
  const auto parsed = parse(source);
  const auto rows = literal_arguments(first_call(parsed).args, parsed.source());
  // Four rows for five arguments: the starred argument yields none, and index keeps the argument's
  // position in the call, so the bytes row has index 3.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].kind, "string");
  EXPECT_EQ(std::get<StringSource>(rows[0].value), (StringSource{"\"s\"", "s"}));
  // The first field keeps the source text exactly, comment and newline included; the second field
  // is the joined value, and the raw string's backslash stays literal.
  EXPECT_EQ(std::get<StringSource>(rows[1].value), (StringSource{"u'a'  # one\n   r\"\\d\"", "a\\d"}));
  EXPECT_EQ(rows[2].index, 3u);
  EXPECT_EQ(std::get<BytesValue>(rows[2].value).bytes, "xy");
  // An integer is the variant's third alternative and holds decimal text, so 0x10 reads 16.
  EXPECT_EQ(rows[3].value.index(), 2u);
  EXPECT_EQ(std::get<IntegerText>(rows[3].value).text, "16");
}

TEST(RuleAuthoringLiterals, IntegerMagnitudes) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    const char* text;
    Bytes expected;
  };
  // Bytes are least significant first: 256 gives {0, 1}, and 1_000_000_000, which is 0x3B9ACA00,
  // gives {0x00, 0xCA, 0x9A, 0x3B}. Underscores and the 0x, 0o and 0B prefixes are accepted.
  const Case cases[] = {
      {"0", {0}},          {"00", {0}},          {"0x0", {0}},       {"255", {255}},
      {"256", {0, 1}},     {"0x1_00", {0, 1}},   {"0o400", {0, 1}},  {"0B1_0000_0000", {0, 1}},
      {"4294967296", {0, 0, 0, 0, 1}},           {"1_000_000_000", {0x00, 0xCA, 0x9A, 0x3B}},
      {"18446744073709551616", {0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    Bytes got = integer_magnitude(c.text);
    while (got.size() > 1 && got.back() == 0) got.pop_back();
    EXPECT_EQ(got, c.expected) << c.text;
  }
  // 10**60 in decimal and in hexadecimal.
  Bytes decimal = integer_magnitude("1" + std::string(60, '0'));
  Bytes hexadecimal = integer_magnitude("0x9f4f2726179a224501d762422c946590d91000000000000000");
  while (decimal.size() > 1 && decimal.back() == 0) decimal.pop_back();
  while (hexadecimal.size() > 1 && hexadecimal.back() == 0) hexadecimal.pop_back();
  // One value wider than 64 bits, written in two bases, must give the same magnitude bytes.
  EXPECT_EQ(decimal, hexadecimal);
}

TEST(RuleAuthoringCalls, ChainedCallsAreFlat) {
  // The source is f followed by 20,000 empty call pairs, a chain of calls nested 20,000 levels
  // deep.
  const std::string source = "f" + [] {
    std::string calls;
    for (int i = 0; i < 20'000; ++i) calls += "()";
    return calls;
  }() + "\n";
  const auto parsed = parse(source);
  const auto index = positions::LineIndex::of(parsed.source());
  const RuleCallRows rows = extract_rule_calls(parsed.module(), index, parsed.source());
  // Each call in the chain gives one named-call row; all of them name f, and none is a local call
  // edge.
  EXPECT_EQ(rows.named_calls.size(), 20'000u);
  EXPECT_TRUE(rows.local_call_edges.empty());
  EXPECT_EQ(rows.named_calls.back().callee_name, "f");
}

}  // namespace

namespace extension::gateway {
namespace {

TEST(RuleAuthoringCaches, EachPairOfFamiliesSharesOneExtraction) {
  // One function that compares a to b and assigns from a call to g.
  auto parsed = ProgramHandle::parse("def f():\n    if a == b:\n        x = g()\n", 3, 12);
  ASSERT_TRUE(parsed);
  auto handle = std::move(parsed).value();
  const auto calls_before = testing::extractor_runs(FactFamily::NamedCalls);
  const auto references_before = testing::extractor_runs(FactFamily::AssignmentReferences);
  // NamedCalls and LocalCallEdges share the rule_calls extraction, and Comparisons and
  // AssignmentReferences share rule_references. Requesting both families of a pair must run its
  // extractor only once, as the counts at the end check.
  handle->extract_rows(FactFamily::NamedCalls);
  handle->extract_rows(FactFamily::LocalCallEdges);
  EXPECT_EQ(handle->rule_calls().named_calls.size(), 1u);
  EXPECT_EQ(handle->rule_calls().local_call_edges.size(), 1u);
  handle->extract_rows(FactFamily::Comparisons);
  handle->extract_rows(FactFamily::AssignmentReferences);
  EXPECT_EQ(handle->rule_references().comparisons.size(), 1u);
  EXPECT_EQ(handle->rule_references().assignment_references.size(), 1u);
  EXPECT_EQ(testing::extractor_runs(FactFamily::NamedCalls) - calls_before, 1u);
  EXPECT_EQ(testing::extractor_runs(FactFamily::AssignmentReferences) - references_before, 1u);
}

}  // namespace
}  // namespace extension::gateway
}  // namespace vorlen::facts
