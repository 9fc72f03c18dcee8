// Runs the CommonMark examples and the applicable extension examples through the parser and the test renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html_renderer.hpp"
#include "spec_examples.hpp"

namespace vorlen::commonmark::testing {
namespace {

// The test-data directory, supplied by the build as a macro.
const std::string kTestdata = VORLEN_TESTDATA_DIR;

void run_examples(const std::vector<SpecExample>& examples, const std::string& file) {
  // Every example runs even after a mismatch, so one run lists all failures. Each report carries
  // the example's number, line, section and three texts.
  int failures = 0;
  for (const SpecExample& ex : examples) {
    std::string got = markdown_to_html(ex.markdown);
    if (got != ex.html) {
      ++failures;
      ADD_FAILURE() << file << " example " << ex.number << " (line " << ex.line << ", "
                    << ex.section << ")\n--- markdown\n"
                    << ex.markdown << "--- expected\n"
                    << ex.html << "--- got\n"
                    << got;
    }
  }
  // Summarises the per-example failures as one count.
  EXPECT_EQ(failures, 0);
}

TEST(CommonMarkSpec, AllExamplesRenderAsSpecified) {
  auto examples = read_spec_examples(kTestdata + "/commonmark/spec.txt");
  // Missing spec data skips the test instead of failing it.
  if (examples.empty()) GTEST_SKIP() << "no CommonMark examples at " << kTestdata;
  // The count is pinned, so a truncated or different spec file fails here.
  EXPECT_EQ(examples.size(), 652u);
  run_examples(examples, "commonmark/spec.txt");
}

TEST(GfmSpec, TableAndStrikethroughExamples) {
  auto all = read_spec_examples(kTestdata + "/gfm/spec.txt");
  if (all.empty()) GTEST_SKIP() << "no GFM examples at " << kTestdata;
  std::vector<SpecExample> chosen;
  for (const SpecExample& ex : all)
    if (ex.kind == "table" || ex.kind == "strikethrough") chosen.push_back(ex);
  EXPECT_FALSE(chosen.empty());
  run_examples(chosen, "gfm/spec.txt");
}

TEST(GfmExtensions, TablesStrikethroughFootnotesAndTaskLists) {
  auto all = read_spec_examples(kTestdata + "/gfm/extensions.txt");
  if (all.empty()) GTEST_SKIP() << "no extension examples at " << kTestdata;
  std::vector<SpecExample> chosen;
  for (const SpecExample& ex : all) {
    const std::string& s = ex.section;
    // Matched by substring on the section name. The autolink, interop and HTML tag filter sections
    // are left out; the dialect tests show bare addresses stay text.
    bool applies = s.find("Autolinks") == std::string::npos && s.find("Interop") == std::string::npos &&
                   s.find("HTML tag filter") == std::string::npos;
    if (applies) chosen.push_back(ex);
  }
  EXPECT_FALSE(chosen.empty());
  run_examples(chosen, "gfm/extensions.txt");
}

}  // namespace
}  // namespace vorlen::commonmark::testing
