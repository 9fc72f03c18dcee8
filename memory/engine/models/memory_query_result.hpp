// MemoryQueryResult and MemoryQueryValue: what one read-only query gives back.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vorlen::memory::engine {

struct MemoryQueryValue;

namespace query_value {
struct Null {
  friend bool operator==(const Null&, const Null&) = default;
};
// Decimal digits of a signed 64-bit integer, "-" before a negative one.
struct Integer {
  std::string digits;
  friend bool operator==(const Integer&, const Integer&) = default;
};
struct Text {
  std::string text;  // UTF-8
  friend bool operator==(const Text&, const Text&) = default;
};
using List = std::vector<MemoryQueryValue>;
// Pairs in order; a blob cell is ("$type", "blob"), ("hex", lower-case digits).
using Map = std::vector<std::pair<std::string, MemoryQueryValue>>;
}  // namespace query_value

// One cell. The alternatives stand in the order Null, Bool, Integer, Real,
// Text, List, Map; queries never give Bool or List.
struct MemoryQueryValue {
  using Alternative = std::variant<query_value::Null, bool, query_value::Integer, double, query_value::Text,
                                   query_value::List, query_value::Map>;
  Alternative value;

  friend bool operator==(const MemoryQueryValue&, const MemoryQueryValue&) = default;
};

struct MemoryQueryResult {
  std::vector<std::string> columns;
  // "Null", "Integer", "Real", "Text" or "Blob", one per column; static texts.
  std::vector<std::string_view> column_types;
  // At most the limit of rows, each with one value per column.
  std::vector<std::vector<MemoryQueryValue>> rows;
  // SQLite had one more row than the limit.
  bool truncated = false;
};

}  // namespace vorlen::memory::engine
