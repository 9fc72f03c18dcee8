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
  const markdown::MarkdownListItem& item = *row.item;
  std::optional<std::string_view> checkbox_state;
  if (item.checkbox_state) checkbox_state = markdown::checkbox_state_text(*item.checkbox_state);
  std::optional<std::string_view> relationship;
  if (item.relationship_kind != markdown::RelationshipKind::None) {
    relationship = markdown::relationship_kind_text(item.relationship_kind);
  }
  const std::uint64_t raw_end_byte = item.raw_end_byte;
  int index = first;
  Result<Unit> outcome = Unit{};
  const auto put = [&](const auto& value) {
    // The item's texts live in the batch, which outlasts the statement's run.
    if (outcome.ok()) outcome = statement.bind(index, value, sqlite::Statement::Text::Borrowed);
    ++index;
  };
  put(row.document_key);
  put(item.ordinal);
  put(item.section_ordinal);
  put(item.parent_ordinal);
  put(std::uint64_t{markdown::list_item_kind_number(item.kind)});
  put(item.nesting_depth);
  put(item.ordered_number);
  put(raw_end_byte);
  put(item.plain_text);
  put(item.source_line);
  put(item.start_byte);
  put(item.end_byte);
  put(item.start_line);
  put(item.end_line);
  put(item.checkbox_raw);
  put(checkbox_state);
  put(item.leading_key);
  put(relationship);
  return outcome;
}

}  // namespace

std::string statement_text(std::size_t rows) {
  static constexpr std::string_view kGroup = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  std::string text = "INSERT INTO _list_items VALUES ";
  text.reserve(text.size() + rows * (kGroup.size() + 2));
  for (std::size_t r = 0; r < rows; ++r) {
    if (r > 0) text += ", ";
    text += kGroup;
  }
  return text;
}

support::Result<Unit, MemoryIndexError> append_batch(sqlite::Connection& connection,
                                                     std::span<const ListItemRow> rows) {
  const auto failed = [](sqlite::SqliteError error) {
    return support::err(sqlite_error(context::insert_list_item_batch, std::move(error)));
  };
  // Every statement but a batch's last holds the most rows; its text is made once.
  static const std::string full_statement = statement_text(kMaximumRowsPerStatement);
  auto cached = connection.cached(rows.size() == kMaximumRowsPerStatement ? full_statement
                                                                           : statement_text(rows.size()));
  if (!cached) return failed(std::move(cached).error());
  sqlite::Statement& statement = cached->get();

  const std::uint64_t values = rows.size() * kColumnsPerRow;
  const int needed = statement.parameter_count();
  if (values != static_cast<std::uint64_t>(needed)) {
    return failed(sqlite::SqliteError{SQLITE_ERROR, sqlite::wrong_parameter_count_message(
                                                        values, static_cast<std::uint64_t>(needed))});
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    auto bound = bind_row(statement, static_cast<int>(r * kColumnsPerRow) + 1, rows[r]);
    if (!bound) return failed(std::move(bound).error());
  }
  auto ran = statement.run();
  statement.clear_bindings();
  if (!ran) return failed(std::move(ran).error());
  return Unit{};
}

}  // namespace vorlen::memory::engine::lists
