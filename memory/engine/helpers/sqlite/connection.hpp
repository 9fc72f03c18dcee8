// One SQLite connection with its statement cache, owned by one operation.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "memory/engine/helpers/sqlite/requirements.hpp"
#include "memory/engine/helpers/sqlite/sqlite_error.hpp"
#include "memory/engine/helpers/sqlite/statement.hpp"

namespace vorlen::memory::engine::sqlite {

// Read-write, create, URI file names, no per-connection mutex (0x8046).
inline constexpr int kOpenReadWriteCreate =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
inline constexpr int kOpenReadOnly = SQLITE_OPEN_READONLY;

inline constexpr int kBusyTimeoutMilliseconds = 5000;

// How many virtual machine instructions a statement runs between two looks at
// whether the current thread's work was asked to stop (support/interruption).
inline constexpr int kProgressInstructions = 1000;

class Connection {
 public:
  // Opens with extended result codes and a busy timeout. While the work of
  // the thread that runs a statement is asked to stop (support/interruption),
  // the statement fails with SQLITE_INTERRUPT and a wait for a lock ends with
  // SQLITE_BUSY, soon rather than at the end of the timeout.
  static Result<Connection> open(const std::string& filename, int flags);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Finalises the cache and closes; a connection whose statements are still
  // alive elsewhere is left to SQLite to close when the last one is finalised.
  ~Connection();

  // Runs a batch of statements.
  Result<Unit> exec(std::string_view sql);

  // Prepares exactly one statement; blanks and comments may follow it, a second
  // statement may not ("Multiple statements provided", or the failure of
  // preparing it).
  Result<Statement> prepare(std::string_view sql);

  // The statement of this text from the connection's cache, prepared on first
  // use; it comes back reset and with its bindings cleared.
  Result<std::reference_wrapper<Statement>> cached(std::string_view sql);

  // Finalises the cached statements, then closes the connection.
  Result<Unit> close();

  // The connection's host-parameter limit.
  int variable_limit() const;

  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}

  SqliteError last_error() const;
  void release();

  // A text's length and its two ends: the multi-row statement texts run to
  // tens of kilobytes, are looked up once per execution and differ in length.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      constexpr std::size_t kEnd = 64;
      if (text.size() <= 2 * kEnd) return std::hash<std::string_view>{}(text);
      const std::size_t head = std::hash<std::string_view>{}(text.substr(0, kEnd));
      const std::size_t tail = std::hash<std::string_view>{}(text.substr(text.size() - kEnd));
      return head ^ (tail * 31) ^ (text.size() * 0x9e3779b97f4a7c15ULL);
    }
  };

  sqlite3* db_ = nullptr;
  // Owned through pointers so that handed-out references stay valid while the map grows.
  std::unordered_map<std::string, std::unique_ptr<Statement>, TextHash, std::equal_to<>> cache_;
};

}  // namespace vorlen::memory::engine::sqlite
