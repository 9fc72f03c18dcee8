// The failure of one SQLite call, and the access layer's own messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlen::memory::engine::sqlite {

// `code` is SQLite's extended result code (SQLITE_ERROR for failures the access
// layer detects itself); `message` is what an error display shows.
struct SqliteError {
  int code;
  std::string message;
};

// A text holding a second statement after the first.
inline constexpr std::string_view kMultipleStatementsMessage = "Multiple statements provided";

// What an operation that was asked to stop reports where it gives up between
// statements: SQLite's own failure of an interrupted statement.
SqliteError interrupted_error();

// "Wrong number of parameters passed to query. Got {given}, needed {needed}".
std::string wrong_parameter_count_message(std::uint64_t given, std::uint64_t needed);

}  // namespace vorlen::memory::engine::sqlite
