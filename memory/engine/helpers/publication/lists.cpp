// List-item rows: up to 1000 items of one document batch in one multi-row statement.
#include "memory/engine/helpers/publication/lists.hpp"

#include <optional>
#include <string_view>

namespace vorlen::memory::engine::lists {
namespace {

using sqlite::Result;
using support::Unit;

// Binds one row's eighteen values from parameter `first` on.
Result<Unit> bind_row(sqlite::Statement& statement, int first, const ListItemRow& row) {
  // The item is dereferenced without a check, so every row must carry a pointer to a live item of
  // the batch.
  const markdown::MarkdownListItem& item = *row.item;
  std::optional<std::string_view> checkbox_state;
  // Without a checkbox state this optional stays empty, and so does the relationship below when
  // the kind is None.
  if (item.checkbox_state) checkbox_state = markdown::checkbox_state_text(*item.checkbox_state);
  std::optional<std::string_view> relationship;
  if (item.relationship_kind != markdown::RelationshipKind::None) {
    relationship = markdown::relationship_kind_text(item.relationship_kind);
  }
  const std::uint64_t raw_end_byte = item.raw_end_byte;
  // The item's texts live in the batch, which outlasts the statement's run.
  return statement.bind_from(first, sqlite::Statement::Text::Borrowed, row.document_key, item.ordinal,
                             item.section_ordinal, item.parent_ordinal,
                             std::uint64_t{markdown::list_item_kind_number(item.kind)}, item.nesting_depth,
                             item.ordered_number, raw_end_byte, item.plain_text, item.source_line, item.start_byte,
                             item.end_byte, item.start_line, item.end_line, item.checkbox_raw, checkbox_state,
                             item.leading_key, relationship);
}

}  // namespace

std::string statement_text(std::size_t rows) {
  // Eighteen placeholders, one for each of the kColumnsPerRow values that bind_row binds.
  static constexpr std::string_view kGroup = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  std::string text = "INSERT INTO _list_items VALUES ";
  // Each group is 54 characters plus a two-character separator. For 2 rows this reserves 31 + 2 ×
  // 56 = 143 characters, while the text takes 141 because the first group has no separator.
  text.reserve(text.size() + rows * (kGroup.size() + 2));
  for (std::size_t r = 0; r < rows; ++r) {
    if (r > 0) text += ", ";
    text += kGroup;
  }
  return text;
}

support::Result<Unit, MemoryIndexError> append_batch(sqlite::Connection& connection,
                                                     std::span<const ListItemRow> rows) {
  // Every failure in this function, whether in preparing, counting, binding or running, carries
  // the batch-insertion context.
  const auto failed = [](sqlite::SqliteError error) {
    return support::err(sqlite_error(context::insert_list_item_batch, std::move(error)));
  };
  // Every statement but a batch's last holds the most rows; its text is made once.
  static const std::string full_statement = statement_text(kMaximumRowsPerStatement);
  // Only a batch of exactly kMaximumRowsPerStatement rows reuses the static text. A shorter final
  // batch builds its own text on each call.
  auto cached = connection.cached(rows.size() == kMaximumRowsPerStatement ? full_statement
                                                                           : statement_text(rows.size()));
  if (!cached) return failed(std::move(cached).error());
  sqlite::Statement& statement = cached->get();

  // For example, 3 rows need 54 values. A prepared text with a different parameter count fails
  // here, before anything is bound.
  const std::uint64_t values = rows.size() * kColumnsPerRow;
  const int needed = statement.parameter_count();
  if (values != static_cast<std::uint64_t>(needed)) {
    return failed(sqlite::SqliteError{SQLITE_ERROR, sqlite::wrong_parameter_count_message(
                                                        values, static_cast<std::uint64_t>(needed))});
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Parameters are numbered from 1, so row r takes r × 18 + 1 onward: row 0 takes 1 to 18, and
    // row 2 takes 37 to 54. At most 999 × 18 + 1 fits in an int.
    auto bound = bind_row(statement, static_cast<int>(r * kColumnsPerRow) + 1, rows[r]);
    if (!bound) return failed(std::move(bound).error());
  }
  auto ran = statement.run();
  // Bindings are cleared before the result is checked. Even a failed run then leaves no borrowed
  // batch text bound in the cached statement.
  statement.clear_bindings();
  if (!ran) return failed(std::move(ran).error());
  return Unit{};
}

}  // namespace vorlen::memory::engine::lists
