// The module-level families under the sanitizers: caches filled once, every extractor over
// awkward and deep sources on worker threads.
#include <gtest/gtest.h>

#include <string>

#include "facts/extension/helpers/gateway/program.hpp"
#include "facts/facts/main/discarded_call_rows.hpp"
#include "facts/facts/main/extract_comments.hpp"
#include "facts/facts/main/extract_project_facts.hpp"
#include "support/work_pool.hpp"

namespace vorlen::facts::extension::gateway {
namespace {

std::unique_ptr<ProgramHandle> parse(const std::string& source) {
  auto parsed = ProgramHandle::parse(source, 3, 13);
  EXPECT_TRUE(parsed);
  return std::move(parsed).value();
}

// Extracts each family twice. The per-family run counter must rise by exactly one, which shows
// that the second call reuses the cached rows.
TEST(ModuleShapeFamilies, EachCacheIsFilledOnce) {
  auto handle = parse("import a\nx._X\nassert a\n");
  for (FactFamily family : {FactFamily::References, FactFamily::TestModule, FactFamily::Hygiene}) {
    const auto before = testing::extractor_runs(family);
    handle->extract_rows(family);
    handle->extract_rows(family);
    EXPECT_EQ(testing::extractor_runs(family) - before, 1u);
  }
  EXPECT_EQ(handle->references().events.size(), 2u);
  EXPECT_EQ(handle->hygiene().assert_statements.size(), 1u);
  EXPECT_EQ(handle->test_module().code_statement_locations.size(), 2u);
}

// Five sources: a comparison with 100000 attribute terms, a 50000-link attribute chain, a CRLF
// line with non-ASCII bytes before a comment plus a last line with no newline, an f-string holding
// a comment inside its replacement field followed by a triple-quoted string, and the empty source.
TEST(ModuleShapeFamilies, AwkwardAndDeepSourcesOnWorkers) {
  std::string sum = "def f():\n    x == " ;
  for (int i = 0; i < 100000; ++i) sum += i == 0 ? "a._X" : " + a._X";
  sum += "\n    f()\n";
  std::string chain = "x = a";
  for (int i = 0; i < 50000; ++i) chain += "._X";
  const std::string sources[] = {
      sum,
      chain + "\n",
      "s = 'h\xc3\xa9llo'  # c\r\n# last",
      "f\"{x  # inside\n}\"\n\"\"\"doc\n\"\"\"\n",
      "",
  };
  std::vector<std::unique_ptr<ProgramHandle>> handles;
  // Handles are parsed on this thread. Each worker then touches only handles[i], filling its
  // caches and running the free extractors with their results dropped, so that all extractors run
  // on worker threads.
  for (const std::string& source : sources) handles.push_back(parse(source));
  support::parallel_for(handles.size(), [&](std::size_t i) {
    ProgramHandle& handle = *handles[i];
    handle.extract_rows(FactFamily::References);
    handle.extract_rows(FactFamily::TestModule);
    handle.extract_rows(FactFamily::Hygiene);
    extract_comments(handle.parsed().comments(), handle.source(), handle.line_index());
    extract_project_facts(handle.module());
    discarded_call_rows(handle.module(), handle.line_index(), handle.source());
  });
  // After parallel_for returns, the cached rows are read here: one reference event per attribute
  // term or chain link.
  EXPECT_EQ(handles[0]->references().events.size(), 100000u);
  // Of the two expression statements in f, only one call row is expected.
  EXPECT_EQ(discarded_call_rows(handles[0]->module(), handles[0]->line_index(), handles[0]->source()).size(), 1u);
  EXPECT_EQ(handles[1]->references().events.size(), 50000u);
  const auto comments = extract_comments(handles[2]->parsed().comments(), handles[2]->source(), handles[2]->line_index());
  ASSERT_EQ(comments.size(), 2u);
  // Checks the column of the first comment on a line whose earlier bytes include non-ASCII ones;
  // the second comment ends the input without a newline.
  EXPECT_EQ(comments[0].column, 13u);
  EXPECT_EQ(comments[1].text, "# last");
  EXPECT_EQ(handles[3]->hygiene().multi_line_docstrings.size(), 0u);  // the f-string comes first
}

}  // namespace
}  // namespace vorlen::facts::extension::gateway
