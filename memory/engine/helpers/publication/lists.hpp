// List-item rows: up to 1000 items of one document batch in one multi-row statement.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "memory/markdown/models.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::lists {

inline constexpr std::size_t kMaximumRowsPerStatement = 1000;
inline constexpr std::size_t kColumnsPerRow = 18;

// One buffered item; it borrows the item, so it must be written before the
// batch's parsed content is released.
struct ListItemRow {
  const markdown::MarkdownListItem* item = nullptr;
  std::uint64_t document_key = 0;
};

// "INSERT INTO _list_items VALUES " and `rows` groups of eighteen "?".
std::string statement_text(std::size_t rows);

// Writes 1 to 1000 rows with one statement.
support::Result<support::Unit, MemoryIndexError> append_batch(sqlite::Connection& connection,
                                                              std::span<const ListItemRow> rows);

}  // namespace vorlen::memory::engine::lists
