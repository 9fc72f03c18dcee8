// Function contracts under the sanitizers, and deep inputs on a small stack.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>

#include "facts/facts/main/extract_function_contracts.hpp"
#include "facts/parsing/main/parse_strict.hpp"

namespace vorlen::facts {
namespace {

// Parses strictly and extracts the contract rows. A parse error is recorded as a non-fatal failure
// and gives an empty result, so the caller's size assertion fails as well.
std::vector<FunctionContractRow> contracts_of(const std::string& source) {
  auto parsed = parsing::parse_strict(source, 3, 13);
  if (!parsed) {
    ADD_FAILURE() << parsed.error().message;
    return {};
  }
  const auto index = positions::LineIndex::of(parsed->source());
  return extract_function_contracts(parsed->module(), index, parsed->source(), 3, 13);
}

// Runs the work on a thread whose stack is far too small for a recursive walk
// over the inputs below.
void on_small_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  // A captureless lambda converts to the plain function pointer that pthread_create takes; it
  // casts the argument back to the std::function and calls it.
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  // work stays alive for the whole run of the thread because pthread_join below waits for the
  // thread before this function returns.
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Each pair is an annotation and the display expected for it; nullptr means no display at all. The
// table expects float literals written back in a normalized form, e.g. 123456.789e-3 as
// 123.456789, and some literals to yield no display.
TEST(FunctionContracts, DisplaysAndAbsentDisplays) {
  const std::pair<const char*, const char*> cases[] = {
      {"(a ** b) ** c", "(a ** b) ** c"},
      {"Annotated[float, 0.0001, 9999999999999998.0, 123456.789e-3]",
       "Annotated[float, 0.0001, 9999999999999998.0, 123.456789]"},
      {"Annotated[float, 0.00012345678901234567]", "Annotated[float, 0.00012345678901234567]"},
      {"Literal['\\x00\\'\"\\x7f']", "Literal['\\x00\\'\"\\x7f']"},
      {"f(*a, k=b[c:=1] if 0 else 0)", nullptr},
      {"Annotated[float, 0.00009999]", nullptr},
      {"Annotated[float, 1e16]", nullptr},
  };
  for (const auto& [annotation, display] : cases) {
    const auto rows = contracts_of(std::string("def f() -> ") + annotation + ": pass\n");
    ASSERT_EQ(rows.size(), 1u) << annotation;
    if (display == nullptr) {
      // The streamed message is evaluated only when the expectation fails, which is exactly when
      // display holds a value to dereference.
      EXPECT_FALSE(rows[0].display) << annotation << " gave " << *rows[0].display;
    } else {
      // value_or makes a missing display show up as readable text in the failure message.
      EXPECT_EQ(rows[0].display.value_or("<absent>"), display) << annotation;
    }
  }
}

TEST(FunctionContracts, DeepInputsNeedNoDeepStack) {
  std::string wide = "def wide() -> a";
  for (int i = 0; i < 100000; ++i) wide += " | a";
  wide += ":\n    return 1\n";
  std::string branches = "def branches(a):\n    if a:\n        pass\n";
  for (int i = 0; i < 20000; ++i) branches += "    elif a:\n        return None\n";
  branches += "    else:\n        return a\n";
  on_small_stack([&] {
    const auto rows = contracts_of(wide);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].display->size(), 1 + 100000 * 4u);
    EXPECT_EQ(rows[0].return_location, std::make_pair(2u, 4u));
    const auto branch_rows = contracts_of(branches);
    ASSERT_EQ(branch_rows.size(), 1u);
    EXPECT_EQ(branch_rows[0].return_location, std::make_pair(3u + 2 * 20000 + 2, 8u));
  });
}

}  // namespace
}  // namespace vorlen::facts
