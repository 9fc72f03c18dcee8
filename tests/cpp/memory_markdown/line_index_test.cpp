// The memory line index: line starts, line numbers and clamped spans.
#include "memory/markdown/helpers/line_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlen::memory::markdown {
namespace {

using Starts = std::vector<std::uint64_t>;

// Each line feed starts a new line at the next byte, so a trailing line feed adds an empty last
// line, and empty text still has one line at 0.
TEST(LineIndex, LineStartsEndOnlyAtLineFeeds) {
  EXPECT_EQ(LineIndex("").line_starts(), Starts({0}));
  EXPECT_EQ(LineIndex("a\nb").line_starts(), Starts({0, 2}));
  EXPECT_EQ(LineIndex("a\n").line_starts(), Starts({0, 2}));
  // The carriage return stays on line 1.
  EXPECT_EQ(LineIndex("x\r\ny").line_starts(), Starts({0, 3}));
  EXPECT_EQ(LineIndex("\n\n").line_starts(), Starts({0, 1, 2}));
  EXPECT_EQ(LineIndex("abc").source_length(), 3u);
}

TEST(LineIndex, LineNumbersClampToTheText) {
  const LineIndex ab("a\nb");
  EXPECT_EQ(ab.line_number(0), 1u);
  EXPECT_EQ(ab.line_number(1), 1u);
  EXPECT_EQ(ab.line_number(2), 2u);
  // An offset past the text lands on the last line.
  EXPECT_EQ(ab.line_number(99), 2u);
  const LineIndex trailing("a\n");
  EXPECT_EQ(trailing.line_number(2), 2u);  // the empty last line
  EXPECT_EQ(LineIndex("").line_number(5), 1u);
}

TEST(LineIndex, SourceRanges) {
  const LineIndex ab("a\nb");
  EXPECT_EQ(ab.source_range(0, 3), (SourceSpan{0, 3, 1, 3}));
  EXPECT_EQ(ab.source_range(0, 2), (SourceSpan{0, 2, 1, 2}));
  EXPECT_EQ(ab.source_range(2, 2), (SourceSpan{2, 2, 2, 2}));

  const LineIndex ten("0123456789");
  EXPECT_EQ(ten.source_range(5, 3), (SourceSpan{5, 5, 1, 1}));
  EXPECT_EQ(ten.source_range(15, 20), (SourceSpan{10, 10, 1, 1}));
  EXPECT_EQ(ten.source_range(15, 3), (SourceSpan{10, 10, 1, 1}));
  EXPECT_EQ(ten.source_range(2, 50), (SourceSpan{2, 10, 1, 2}));
}

}  // namespace
}  // namespace vorlen::memory::markdown
