// The declaration caches of a ProgramHandle: filled once, whichever way they are first asked for.
#include <gtest/gtest.h>

#include "facts/extension/helpers/gateway/program.hpp"

namespace vorlen::facts::extension::gateway {
namespace {

// extractor_runs is a counter kept per family, so only its change across this test is checked. The
// module has one class with one method and a top-level call f(), which is the only import-time
// call location among its two statements. Asking for Declarations a second time must reuse the
// cache, leaving each family's count raised by exactly one.
TEST(DeclarationCaches, EachFamilyIsExtractedOnce) {
  auto parsed = ProgramHandle::parse("class C:\n    def m(self): pass\nf()\n", 3, 12);
  ASSERT_TRUE(parsed);
  auto handle = std::move(parsed).value();
  const auto declarations_before = testing::extractor_runs(FactFamily::Declarations);
  const auto classes_before = testing::extractor_runs(FactFamily::ClassDeclarations);
  handle->extract_rows(FactFamily::Declarations);
  handle->extract_rows(FactFamily::ClassDeclarations);
  EXPECT_EQ(handle->declarations().import_time_call_locations.size(), 1u);
  EXPECT_EQ(handle->declarations().statements.size(), 2u);
  ASSERT_EQ(handle->class_declarations().size(), 1u);
  EXPECT_EQ(handle->class_declarations()[0].methods.size(), 1u);
  handle->extract_rows(FactFamily::Declarations);
  EXPECT_EQ(testing::extractor_runs(FactFamily::Declarations) - declarations_before, 1u);
  EXPECT_EQ(testing::extractor_runs(FactFamily::ClassDeclarations) - classes_before, 1u);
}

}  // namespace
}  // namespace vorlen::facts::extension::gateway
