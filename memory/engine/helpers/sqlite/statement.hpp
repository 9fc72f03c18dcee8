// One prepared SQLite statement: binder, stepping and typed readers.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "memory/engine/helpers/sqlite/sqlite_error.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::sqlite {

template <typename T>
using Result = support::Result<T, SqliteError>;
using support::Unit;

// A cell's storage class.
enum class ColumnType { Integer, Real, Text, Blob, Null };

// "Integer", "Real", "Text", "Blob" or "Null".
std::string_view column_type_name(ColumnType type);

class Connection;

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // The largest parameter index the text uses.
  int parameter_count() const;

  // How bound text reaches SQLite: copied, so it need not outlive the call, or
  // borrowed, so it must stay unchanged until the bindings are cleared.
  enum class Text { Copied, Borrowed };

  Result<Unit> bind_null(int index);
  Result<Unit> bind_int64(int index, std::int64_t value);
  Result<Unit> bind_text(int index, std::string_view value, Text lifetime = Text::Copied);

  // Booleans bind as 1 and 0, unsigned numbers as signed 64-bit integers, an
  // empty optional as NULL.
  template <typename T>
  Result<Unit> bind(int index, const T& value, Text lifetime = Text::Copied);

  // Binds every value in order from parameter 1, after checking that the text
  // has exactly that many parameters.
  template <typename... Values>
  Result<Unit> bind_all(const Values&... values);

  // Binds every value as bind_all does, borrowing its text, runs the statement
  // and clears the bindings again. Texts made in the call's own expression live
  // until it returns, so nothing needs copying.
  template <typename... Values>
  Result<Unit> run_with(const Values&... values);

  // Binds the values in order from parameter `first` on, without looking at
  // the parameter count; stops at the first failure.
  template <typename... Values>
  Result<Unit> bind_from(int first, Text lifetime, const Values&... values);

  // True when a row is ready, false when the statement has finished. While the
  // current thread's work is asked to stop (support/interruption), fails with
  // SQLite's "interrupted" without stepping.
  Result<bool> step();
  Result<Unit> reset();
  void clear_bindings();
  // Steps to the end, ignoring any rows, then resets; a failing step resets too.
  Result<Unit> run();

  int column_count() const;
  std::string_view column_name(int column) const;
  ColumnType column_type(int column) const;

  // Unchecked readers of the current row, in SQLite's own conversions.
  std::int64_t column_int64(int column) const;
  double column_double(int column) const;
  // Valid until the next step, reset or read of the same cell as another type.
  std::string_view column_text(int column) const;
  std::span<const std::byte> column_blob(int column) const;
  std::size_t column_bytes(int column) const;

  // Checked readers: the column must exist and hold the expected storage class
  // (or NULL for the optional forms); otherwise the access layer's own error.
  Result<std::int64_t> read_int64(int column) const;
  Result<std::optional<std::int64_t>> read_optional_int64(int column) const;
  Result<bool> read_bool(int column) const;
  Result<std::string> read_text(int column) const;
  Result<std::optional<std::string>> read_optional_text(int column) const;
  // The same without a copy, valid as long as column_text's result.
  Result<std::string_view> read_text_view(int column) const;
  Result<std::optional<std::string_view>> read_optional_text_view(int column) const;

  sqlite3_stmt* handle() const { return statement_; }

 private:
  // Checks that the text has exactly as many parameters, then binds them in order.
  template <typename... Values>
  Result<Unit> bind_each(Text lifetime, const Values&... values);

  // The binders proper: SQLite's result code, so that a row of many values
  // builds an error record only when a bind fails.
  int bind_code(int index, std::nullopt_t) {
    bound_ = true;
    return sqlite3_bind_null(statement_, index);
  }
  int bind_code(int index, std::int64_t value) {
    bound_ = true;
    return sqlite3_bind_int64(statement_, index, value);
  }
  int bind_code(int index, std::string_view value, Text lifetime);
  template <typename T>
  int bind_code(int index, const T& value, Text lifetime);
  template <typename... Values>
  int bind_codes(int first, Text lifetime, const Values&... values);

  friend class Connection;
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}

  SqliteError last_error() const;
  Result<Unit> check_bind(int rc) const {
    if (rc == SQLITE_OK) return Unit{};
    return bind_failure(rc);
  }
  Result<Unit> bind_failure(int rc) const;
  Result<Unit> expect(int column, ColumnType expected, bool null_allowed) const;

  sqlite3_stmt* statement_ = nullptr;
  // Whether anything was bound since the bindings were last cleared: clearing
  // the 18000 parameters of a multi-row statement twice per run is not free.
  bool bound_ = false;
};

namespace detail {
template <typename T>
inline constexpr bool is_optional = false;
template <typename T>
inline constexpr bool is_optional<std::optional<T>> = true;
template <typename>
inline constexpr bool unsupported_binding = false;
}  // namespace detail

inline int Statement::bind_code(int index, std::string_view value, Text lifetime) {
  bound_ = true;
  // A null pointer would bind NULL instead of the empty text.
  const char* data = value.data() != nullptr ? value.data() : "";
  const auto destructor = lifetime == Text::Borrowed ? SQLITE_STATIC : SQLITE_TRANSIENT;
  return sqlite3_bind_text64(statement_, index, data, value.size(), destructor, SQLITE_UTF8);
}

template <typename T>
int Statement::bind_code(int index, const T& value, Text lifetime) {
  if constexpr (std::is_same_v<T, bool>) {
    return bind_code(index, std::int64_t{value ? 1 : 0});
  } else if constexpr (std::is_integral_v<T>) {
    return bind_code(index, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_same_v<T, std::nullopt_t>) {
    return bind_code(index, std::nullopt);
  } else if constexpr (detail::is_optional<T>) {
    if (!value) return bind_code(index, std::nullopt);
    return bind_code(index, *value, lifetime);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return bind_code(index, std::string_view(value), lifetime);
  } else {
    static_assert(detail::unsupported_binding<T>, "no SQLite binding for this type");
  }
}

template <typename... Values>
int Statement::bind_codes(int first, [[maybe_unused]] Text lifetime, const Values&... values) {
  int rc = SQLITE_OK;
  [[maybe_unused]] int index = first;
  // Stops at the first failure: the fold's && short-circuits.
  (void)(((rc = bind_code(index++, values, lifetime)) == SQLITE_OK) && ...);
  return rc;
}

template <typename T>
Result<Unit> Statement::bind(int index, const T& value, Text lifetime) {
  return check_bind(bind_code(index, value, lifetime));
}

template <typename... Values>
Result<Unit> Statement::bind_all(const Values&... values) {
  return bind_each(Text::Copied, values...);
}

template <typename... Values>
Result<Unit> Statement::run_with(const Values&... values) {
  Result<Unit> outcome = bind_each(Text::Borrowed, values...);
  if (outcome.ok()) outcome = run();
  clear_bindings();
  return outcome;
}

template <typename... Values>
Result<Unit> Statement::bind_from(int first, Text lifetime, const Values&... values) {
  return check_bind(bind_codes(first, lifetime, values...));
}

template <typename... Values>
Result<Unit> Statement::bind_each(Text lifetime, const Values&... values) {
  const int needed = parameter_count();
  if (needed != static_cast<int>(sizeof...(Values))) {
    return support::err(SqliteError{SQLITE_ERROR, wrong_parameter_count_message(sizeof...(Values),
                                                                               static_cast<std::uint64_t>(needed))});
  }
  return check_bind(bind_codes(1, lifetime, values...));
}

}  // namespace vorlen::memory::engine::sqlite
