// The test-harness extractors over varied and deep modules, run under the sanitizers.
#include <gtest/gtest.h>

#include <string>

#include "facts/extension/helpers/gateway/program.hpp"
#include "facts/facts/main/evaluate_rule_call_rows.hpp"

namespace vorlen::facts::extension::gateway {
namespace {

// If parsing fails, this records a non-fatal failure.
std::unique_ptr<ProgramHandle> parse(const std::string& source) {
  auto parsed = ProgramHandle::parse(source, 3, 13);
  EXPECT_TRUE(parsed);
  return std::move(parsed).value();
}

std::vector<EvaluateRuleCallRow> calls(ProgramHandle& handle) {
  return evaluate_rule_call_rows(handle.module(), handle.line_index(), handle.source());
}

// test_x is parametrized over CASES, whose two RuleCase calls become the two case locations of its
// one dimension; the argument-names string ' case ,' yields just "case". Its evaluate_rule call
// passes the parameter as test_case, so that row has form "parameter" and shares those locations.
// test_y builds RuleCase() inline, which gives "literal", and as an async def it still counts as a
// test function.
TEST(HarnessExtractors, MixedModule) {
  auto handle = parse(
      "import pytest\nfrom vorlen import RuleCase, evaluate_rule\nCASES = [RuleCase(1), RuleCase(2)]\n"
      "@pytest.mark.parametrize(' case ,', CASES, ids=lambda case: case.description)\n"
      "def test_x(case, test_case: RuleCase):\n"
      "    match case:\n        case {'a': 1, **rest} if rest: pass\n        case [*items]: pass\n"
      "    x = [y for y in case if y] if case else {k: v for k, v in f(z for z in w)}\n"
      "    assert test_case.expected_result\n"
      "    evaluate_rule(rule=rules.ALWAYS, test_case=case)\n"
      "async def test_y():\n    while (n := 1): evaluate_rule(test_case=RuleCase())\n");
  const ControlFlowRows& flow = handle->control_flow();
  // The count of four conditionals covers both functions together.
  EXPECT_EQ(flow.function_conditionals.size(), 4u);
  ASSERT_EQ(handle->test_functions().size(), 2u);
  const TestFunctionRow& test = handle->test_functions()[0];
  EXPECT_TRUE(test.reads_expected);
  ASSERT_EQ(test.dimensions.size(), 1u);
  EXPECT_EQ(test.dimensions[0].names, std::vector<std::string>{"case"});
  EXPECT_EQ(test.dimensions[0].case_locations.size(), 2u);
  const auto rows = calls(*handle);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].case_form, "parameter");
  EXPECT_EQ(rows[0].case_locations, test.dimensions[0].case_locations);
  EXPECT_EQ(rows[1].case_form, "literal");
}

// Three modules with deep or long syntax: an if with 20000 elif branches, one while condition of
// 100000 additions, and attribute chains of 50000 links, one in a decorator and one in an
// expression.
TEST(HarnessExtractors, DeepModules) {
  std::string chain = "def test_deep(a):\n    if a:\n        pass\n";
  for (int i = 0; i < 20000; ++i) chain += "    elif a:\n        pass\n";
  std::string wide = "from vorlen import evaluate_rule\ndef test_wide(a):\n    while a";
  for (int i = 0; i < 100000; ++i) wide += " + a";
  wide += ": evaluate_rule(rule=a, test_case=a)\n";
  std::string attributes = "@pytest";
  for (int i = 0; i < 50000; ++i) attributes += ".m";
  attributes += "('case', [])\ndef test_long(test_case):\n    x = test_case";
  for (int i = 0; i < 50000; ++i) attributes += ".expected_a";
  attributes += "\n";
  auto deep = parse(chain);
  // 20001 is the if plus its 20000 elif branches, and the same conditionals are listed on the test
  // function.
  EXPECT_EQ(deep->control_flow().function_conditionals.size(), 20001u);
  EXPECT_EQ(deep->test_functions()[0].conditionals.size(), 20001u);
  auto flat = parse(wide);
  // The 100000-term sum is one condition of one while, so it gives one conditional.
  EXPECT_EQ(flat->control_flow().function_conditionals.size(), 1u);
  // at(0) throws instead of reading out of range when a list comes back empty.
  EXPECT_EQ(calls(*flat).at(0).case_form, "parameter");
  auto long_chain = parse(attributes);
  // The function still counts as reading the expected result through the 50000-link chain, and the
  // long decorator gives it no parametrize dimension.
  EXPECT_TRUE(long_chain->test_functions().at(0).reads_expected);
  EXPECT_TRUE(long_chain->test_functions()[0].dimensions.empty());
}

}  // namespace
}  // namespace vorlen::facts::extension::gateway
