// Query cells as MemoryQueryValue, and the approximate size of an encoded value.
#include "memory/engine/helpers/querying/query_values.hpp"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "memory/source/helpers/utf8.hpp"

namespace vorlen::memory::engine::query_values {
namespace {

constexpr std::uint64_t kMaximum = std::numeric_limits<std::uint64_t>::max();

std::uint64_t add(std::uint64_t a, std::uint64_t b) { return b > kMaximum - a ? kMaximum : a + b; }

// The positional text of a real needs at most 309 integral digits, a sign and
// up to 767 fraction digits (the smallest subnormal); 1100 covers every double.
constexpr std::size_t kRealTextCapacity = 1100;

// The map a blob becomes: ("$type", "blob") and ("hex", 2k digits).
constexpr std::uint64_t kBlobMapOverhead = 26;

std::uint64_t integer_length(std::int64_t value) {
  char buffer[24];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
  return static_cast<std::uint64_t>(done.ptr - buffer);
}

CellUnreadable unreadable(const sqlite::Statement& statement) {
  sqlite3* db = sqlite3_db_handle(statement.handle());
  const int code = sqlite3_extended_errcode(db);
  return CellUnreadable{sqlite::SqliteError{code == SQLITE_OK ? SQLITE_NOMEM : code,
                                            code == SQLITE_OK ? sqlite3_errstr(SQLITE_NOMEM) : sqlite3_errmsg(db)}};
}

// The text of a TEXT cell in SQLite's own buffer; null only when SQLite could not provide it.
const char* text_pointer(const sqlite::Statement& statement, int column, std::size_t& size) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle(), column));
  size = static_cast<std::size_t>(sqlite3_column_bytes(statement.handle(), column));
  return text;
}

}  // namespace

std::uint64_t real_text_length(double value) {
  if (std::isnan(value)) return 3;  // "NaN"
  if (std::isinf(value)) return value < 0 ? 4 : 3;
  char buffer[kRealTextCapacity];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return static_cast<std::uint64_t>(done.ptr - buffer);
}

namespace {

// The length of a text once each ill-formed sequence is U+FFFD, and whether
// it had any: a length alone cannot tell, since a truncated four-byte
// sequence is as long as its replacement.
struct LossyLength {
  std::uint64_t length = 0;
  bool well_formed = true;
};

LossyLength scan_lossy_utf8(std::string_view bytes) {
  std::uint64_t length = 0;
  bool well_formed = true;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Eight ASCII bytes at a time: no byte has its high bit set.
    if (std::uint64_t word = 0; bytes.size() - at >= sizeof word) {
      std::memcpy(&word, bytes.data() + at, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        at += sizeof word;
        length += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      ++length;
      continue;
    }
    const source::DecodedCodePoint decoded = source::decode_code_point(bytes, at);
    at += decoded.length;
    length += decoded.valid ? decoded.length : 3;  // U+FFFD is three bytes
    well_formed = well_formed && decoded.valid;
  }
  return {length, well_formed};
}

}  // namespace

std::uint64_t lossy_utf8_length(std::string_view bytes) { return scan_lossy_utf8(bytes).length; }

std::uint64_t approximate_bytes(const MemoryQueryValue& root) {
  // Lists and maps nest; walk them with a stack of values still to count.
  std::uint64_t total = 0;
  std::vector<const MemoryQueryValue*> pending{&root};
  while (!pending.empty()) {
    const MemoryQueryValue* value = pending.back();
    pending.pop_back();
    struct Visitor {
      std::uint64_t& total;
      std::vector<const MemoryQueryValue*>& pending;
      void operator()(const query_value::Null&) const { total = add(total, 4); }
      void operator()(bool) const { total = add(total, 5); }
      void operator()(const query_value::Integer& x) const { total = add(total, add(x.digits.size(), 2)); }
      void operator()(double x) const { total = add(total, real_text_length(x)); }
      void operator()(const query_value::Text& x) const { total = add(total, add(x.text.size(), 2)); }
      void operator()(const query_value::List& items) const {
        total = add(total, add(items.size(), 2));
        for (const MemoryQueryValue& item : items) pending.push_back(&item);
      }
      void operator()(const query_value::Map& pairs) const {
        total = add(total, add(pairs.size(), 2));
        for (const auto& [key, item] : pairs) {
          total = add(total, add(key.size(), 3));
          pending.push_back(&item);
        }
      }
    };
    std::visit(Visitor{total, pending}, value->value);
  }
  return total;
}

support::Result<std::uint64_t, CellUnreadable> cell_bytes(const sqlite::Statement& statement, int column) {
  sqlite3_stmt* handle = statement.handle();
  switch (sqlite3_column_type(handle, column)) {
    case SQLITE_INTEGER:
      return integer_length(sqlite3_column_int64(handle, column)) + 2;
    case SQLITE_FLOAT:
      return real_text_length(sqlite3_column_double(handle, column));
    case SQLITE_TEXT: {
      std::size_t size = 0;
      const char* text = text_pointer(statement, column, size);
      if (text == nullptr) return support::err(unreadable(statement));
      return add(scan_lossy_utf8(std::string_view(text, size)).length, 2);
    }
    case SQLITE_BLOB: {
      // The byte count alone: a zero-filled blob is not expanded by asking it.
      const auto size = static_cast<std::uint64_t>(sqlite3_column_bytes(handle, column));
      return add(add(size, size), kBlobMapOverhead);
    }
    default:
      return std::uint64_t{4};
  }
}

support::Result<MemoryQueryValue, CellUnreadable> encode(const sqlite::Statement& statement, int column) {
  sqlite3_stmt* handle = statement.handle();
  switch (sqlite3_column_type(handle, column)) {
    case SQLITE_INTEGER: {
      char buffer[24];
      const auto done = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_column_int64(handle, column));
      return MemoryQueryValue{query_value::Integer{std::string(buffer, done.ptr)}};
    }
    case SQLITE_FLOAT:
      return MemoryQueryValue{sqlite3_column_double(handle, column)};
    case SQLITE_TEXT: {
      std::size_t size = 0;
      const char* text = text_pointer(statement, column, size);
      if (text == nullptr) return support::err(unreadable(statement));
      const std::string_view bytes(text, size);
      if (scan_lossy_utf8(bytes).well_formed) return MemoryQueryValue{query_value::Text{std::string(bytes)}};
      return MemoryQueryValue{query_value::Text{source::lossy_utf8(bytes)}};
    }
    case SQLITE_BLOB: {
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle, column));
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(handle, column));
      if (bytes == nullptr && size > 0) return support::err(unreadable(statement));
      static constexpr char kHex[] = "0123456789abcdef";
      std::string hex(size * 2, '\0');
      for (std::size_t i = 0; i < size; ++i) {
        hex[2 * i] = kHex[bytes[i] >> 4];
        hex[2 * i + 1] = kHex[bytes[i] & 0x0F];
      }
      query_value::Map map;
      map.emplace_back("$type", MemoryQueryValue{query_value::Text{"blob"}});
      map.emplace_back("hex", MemoryQueryValue{query_value::Text{std::move(hex)}});
      return MemoryQueryValue{std::move(map)};
    }
    default:
      return MemoryQueryValue{query_value::Null{}};
  }
}

}  // namespace vorlen::memory::engine::query_values
