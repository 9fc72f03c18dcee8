// Line starts and offset lookup.
#include <gtest/gtest.h>

#include <limits>

#include "facts/positions/helpers/line_index.hpp"
#include "facts/positions/models.hpp"

namespace vorlen::facts::positions {
namespace {

using Starts = std::vector<std::uint64_t>;

// Only a line feed ends a line: a lone carriage return never does, and a\r\nb\n\n gives starts 0,
// 3, 5, 6. A trailing line feed still adds a start equal to the source length, and an empty source
// has the single start 0.
TEST(LineStartOffsets, LineFeedsOnly) {
  EXPECT_EQ(line_start_offsets(""), (Starts{0}));
  EXPECT_EQ(line_start_offsets("ab\ncd"), (Starts{0, 3}));
  EXPECT_EQ(line_start_offsets("ab\n"), (Starts{0, 3}));
  EXPECT_EQ(line_start_offsets("a\rb\rc"), (Starts{0}));
  EXPECT_EQ(line_start_offsets("a\r\nb\n\n"), (Starts{0, 3, 5, 6}));
}

TEST(LineIndexLocate, Table) {
  struct Case {
    const char* source;
    std::uint64_t offset;
    std::uint32_t line;
    std::uint32_t column;
  };
  const Case cases[] = {
      {"ab\ncd", 0, 1, 0}, {"ab\ncd", 2, 1, 2},    {"ab\ncd", 3, 2, 0},
      {"ab\ncd", 5, 2, 2}, {"ab\ncd", 1000, 2, 2}, {"", 7, 1, 0},
      {"ab\n", 3, 2, 0},   {"\xc3\xa9x", 2, 1, 2}, {"\xc3\xa9x", 1, 1, 1},
      {"x", std::numeric_limits<std::uint64_t>::max(), 1, 1},
  };
  for (const Case& c : cases) {
    const auto [line, column] = LineIndex::of(c.source).locate(c.offset);
    EXPECT_EQ(line, c.line) << c.source << " @" << c.offset;
    EXPECT_EQ(column, c.column) << c.source << " @" << c.offset;
  }
}

TEST(LineIndexLocate, SaturatesAtThe32BitMaximum) {
  // A synthetic table stands in for a source of more than 4 GiB.
  LineIndex index;
  // source_len is set by hand, so no real buffer is needed. Offset 9e9 lies past line start 1, so
  // its column exceeds 2^32 and must saturate to the uint32 maximum.
  index.source_len = 10'000'000'000ull;
  index.line_starts = {0, 1};
  auto [line, column] = index.locate(9'000'000'000ull);
  EXPECT_EQ(line, 2u);
  EXPECT_EQ(column, std::numeric_limits<std::uint32_t>::max());

  index.line_starts.resize(1);
  for (std::uint64_t i = 1; i < 10; ++i) index.line_starts.push_back(i);
  std::tie(line, column) = index.locate(5);
  EXPECT_EQ(line, 6u);
  EXPECT_EQ(column, 0u);
}

}  // namespace
}  // namespace vorlen::facts::positions
