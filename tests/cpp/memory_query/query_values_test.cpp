// Cell encodings and their approximate sizes; the size taken before a copy equals the size of the copy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "memory/engine/helpers/querying/query_values.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"

namespace vorlen::memory::engine {
namespace {

using query_value::Integer;
using query_value::Map;
using query_value::Null;
using query_value::Text;

MemoryQueryValue text(std::string value) { return MemoryQueryValue{Text{std::move(value)}}; }
// A blob is encoded as a map whose "$type" is "blob", with its bytes in hex.
MemoryQueryValue blob(std::string hex) {
  return MemoryQueryValue{Map{{"$type", text("blob")}, {"hex", text(std::move(hex))}}};
}

// For each expression, the size cell_bytes reads from the live statement must equal
// approximate_bytes of the encoded copy, so the budget can be checked before copying. An integer
// costs its digits plus 2, and a string its UTF-8 bytes plus 2.
TEST(QueryValues, CellsEncodeAndCostWhatTheirEncodingCosts) {
  struct Case {
    std::string expression;
    MemoryQueryValue expected;
    std::uint64_t bytes;
  };
  // Invalid UTF-8 becomes U+FFFD, three bytes, so x'ff' costs 5. A blob costs 26 plus two hex
  // digits per byte, so zeroblob(3) costs 32.
  const std::vector<Case> cases = {
      {"NULL", MemoryQueryValue{Null{}}, 4},
      {"0", MemoryQueryValue{Integer{"0"}}, 3},
      {"9223372036854775807", MemoryQueryValue{Integer{"9223372036854775807"}}, 21},
      {"-9223372036854775807 - 1", MemoryQueryValue{Integer{"-9223372036854775808"}}, 22},
      {"1.0", MemoryQueryValue{1.0}, 1},
      {"-0.0", MemoryQueryValue{-0.0}, 2},
      {"0.1", MemoryQueryValue{0.1}, 3},
      {"-2.5", MemoryQueryValue{-2.5}, 4},
      {"1e21", MemoryQueryValue{1e21}, 22},
      {"9e999", MemoryQueryValue{std::numeric_limits<double>::infinity()}, 3},
      {"-9e999", MemoryQueryValue{-std::numeric_limits<double>::infinity()}, 4},
      {"''", text(""), 2},
      {"'héllo'", text("héllo"), 8},
      {"CAST(x'ff' AS TEXT)", text("\xEF\xBF\xBD"), 5},
      {"CAST(x'61e282' AS TEXT)", text("a\xEF\xBF\xBD"), 6},
      // A truncated four-byte sequence is exactly as long as its replacement.
      {"CAST(x'f09f98' AS TEXT)", text("\xEF\xBF\xBD"), 5},
      {"x''", blob(""), 26},
      {"x'00ff'", blob("00ff"), 30},
      {"zeroblob(3)", blob("000000"), 32},
  };
  auto connection = sqlite::Connection::open(":memory:", sqlite::kOpenReadWriteCreate);
  ASSERT_TRUE(connection);
  for (const Case& c : cases) {
    auto statement = connection->prepare("SELECT " + c.expression);
    ASSERT_TRUE(statement) << c.expression;
    ASSERT_TRUE(statement->step().ok());
    auto size = query_values::cell_bytes(*statement, 0);
    ASSERT_TRUE(size) << c.expression;
    auto value = query_values::encode(*statement, 0);
    ASSERT_TRUE(value) << c.expression;
    EXPECT_EQ(value.value(), c.expected) << c.expression;
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared on its own.
    if (const double* real = std::get_if<double>(&value->value)) {
      EXPECT_EQ(std::signbit(*real), std::signbit(std::get<double>(c.expected.value))) << c.expression;
    }
    EXPECT_EQ(*size, c.bytes) << c.expression;
    EXPECT_EQ(query_values::approximate_bytes(*value), c.bytes) << c.expression;
  }
}

// Booleans, lists and maps are costed too, so any value can be measured.
TEST(QueryValues, SizesOfValuesQueriesNeverGive) {
  EXPECT_EQ(query_values::approximate_bytes(MemoryQueryValue{true}), 5u);
  EXPECT_EQ(query_values::approximate_bytes(MemoryQueryValue{query_value::List{}}), 2u);
  EXPECT_EQ(query_values::approximate_bytes(MemoryQueryValue{Map{}}), 2u);
  // [null, "ab", [1]] = (4 + 4 + (3 + 1 + 2)) + 3 + 2
  const MemoryQueryValue nested{query_value::List{
      MemoryQueryValue{Null{}}, text("ab"), MemoryQueryValue{query_value::List{MemoryQueryValue{Integer{"1"}}}}}};
  EXPECT_EQ(query_values::approximate_bytes(nested), 19u);
  // Reals are measured as plain decimals without an exponent: 1e21 costs 22, the largest double
  // has 309 digits, and the smallest denormal, 5e-324, written out takes 326 characters.
  EXPECT_EQ(query_values::real_text_length(std::nan("")), 3u);
  EXPECT_EQ(query_values::real_text_length(std::numeric_limits<double>::max()), 309u);
  EXPECT_EQ(query_values::real_text_length(std::numeric_limits<double>::denorm_min()), 326u);
  EXPECT_EQ(query_values::real_text_length(123456.0), 6u);
}

}  // namespace
}  // namespace vorlen::memory::engine
