// Query cells as MemoryQueryValue, and the approximate size of an encoded value.
#pragma once

#include <cstdint>

#include "memory/engine/helpers/sqlite/statement.hpp"
#include "memory/engine/models/memory_query_result.hpp"

namespace vorlen::memory::engine::query_values {

// What a value costs against the result budget:
//   Null 4, Bool 5, Integer and Text their byte length + 2, Real the length of
//   its shortest round-trip positional text ("1", "-0", "inf", "NaN"), List the
//   items + their count + 2, Map the pairs' (key + value + 3) + their count + 2.
// Saturates at the 64-bit maximum.
std::uint64_t approximate_bytes(const MemoryQueryValue& value);

// The length of the text that stands for a real ("-0", "1", "0.5", "inf").
std::uint64_t real_text_length(double value);

// The byte length of the text once each ill-formed UTF-8 sequence is replaced by U+FFFD.
std::uint64_t lossy_utf8_length(std::string_view bytes);

// A cell of the current row that could not be read (SQLite ran out of memory).
struct CellUnreadable {
  sqlite::SqliteError error;
};

// approximate_bytes of what `encode` would give for the cell, read from SQLite's
// own figures without copying the value: a blob's bytes are never fetched, so
// a huge or zero-filled blob costs no memory here.
support::Result<std::uint64_t, CellUnreadable> cell_bytes(const sqlite::Statement& statement, int column);

// The cell as a value: NULL to Null, INTEGER to its decimal digits, REAL as it
// is, TEXT decoded with replacement, BLOB to the two-pair blob map.
support::Result<MemoryQueryValue, CellUnreadable> encode(const sqlite::Statement& statement, int column);

}  // namespace vorlen::memory::engine::query_values
