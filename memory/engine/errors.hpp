// MemoryIndexError: the one error of every memory index operation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "memory/engine/helpers/sqlite/sqlite_error.hpp"

namespace vorlen::memory::engine {

// The fixed, lower-case phrase naming the step that failed. Only compile-time
// texts can become one, so a phrase never dangles and never carries data.
class ContextPhrase {
 public:
  consteval ContextPhrase(const char* text) : text_(text) {}
  // The view refers to the compile-time text, so copying a phrase copies no characters.
  constexpr std::string_view text() const { return text_; }

 private:
  // This view is always built from a constant expression, which the consteval constructor
  // enforces.
  std::string_view text_;
};

// Every phrase the steps use, grouped by the operation that raises it.
namespace context {
// Publication.
inline constexpr ContextPhrase create_database_directory = "create database directory";
inline constexpr ContextPhrase remove_invalid_memory_index = "remove invalid memory index";
inline constexpr ContextPhrase remove_temporary_sqlite_sidecar = "remove temporary SQLite sidecar";
inline constexpr ContextPhrase prepare_atomic_publication = "prepare atomic memory index publication";
// Each phrase is put before the failure's own text by display(). Io errors add the path after the
// phrase, and Sqlite errors add ": " and the SQLite message.
inline constexpr ContextPhrase publish_memory_index = "publish memory index";
// Streaming build.
inline constexpr ContextPhrase open_temporary_memory_index = "open temporary memory index";
inline constexpr ContextPhrase configure_temporary_memory_index = "configure temporary memory index";
inline constexpr ContextPhrase begin_memory_index_transaction = "begin memory index transaction";
inline constexpr ContextPhrase create_memory_schema = "create memory schema";
inline constexpr ContextPhrase prepare_document_insertion = "prepare document insertion";
inline constexpr ContextPhrase insert_document = "insert document";
inline constexpr ContextPhrase prepare_document_key_insertion = "prepare document key insertion";
inline constexpr ContextPhrase insert_document_key = "insert document key";
inline constexpr ContextPhrase rollback_invalid_memory_index = "rollback invalid memory index";
inline constexpr ContextPhrase commit_memory_index_transaction = "commit memory index transaction";
inline constexpr ContextPhrase close_temporary_memory_index = "close temporary memory index";
// Row writers.
inline constexpr ContextPhrase prepare_section_insertion = "prepare section insertion";
inline constexpr ContextPhrase insert_preamble_section = "insert preamble section";
inline constexpr ContextPhrase insert_authored_section = "insert authored section";
inline constexpr ContextPhrase insert_list_item_batch = "insert list item batch";
inline constexpr ContextPhrase prepare_link_insertion = "prepare link insertion";
inline constexpr ContextPhrase insert_link = "insert link";
inline constexpr ContextPhrase prepare_tag_insertion = "prepare tag insertion";
inline constexpr ContextPhrase insert_tag = "insert tag";
inline constexpr ContextPhrase prepare_skill_file_insertion = "prepare skill file insertion";
inline constexpr ContextPhrase insert_skill_file = "insert skill file";
// Read-only queries.
inline constexpr ContextPhrase open_isolated_memory_query = "open isolated memory query";
inline constexpr ContextPhrase attach_read_only_memory_index = "attach read-only memory index";
inline constexpr ContextPhrase configure_read_only_memory_query = "configure read-only memory query";
inline constexpr ContextPhrase prepare_read_only_memory_query = "prepare read-only memory query";
inline constexpr ContextPhrase execute_read_only_memory_query = "execute read-only memory query";
inline constexpr ContextPhrase read_memory_query_row = "read memory query row";
inline constexpr ContextPhrase decode_memory_query_value = "decode memory query value";
// Graph queries.
inline constexpr ContextPhrase open_read_only_memory_index = "open read-only memory index";
inline constexpr ContextPhrase prepare_memory_graph_documents = "prepare memory graph documents";
inline constexpr ContextPhrase query_memory_graph_documents = "query memory graph documents";
inline constexpr ContextPhrase decode_memory_graph_document = "decode memory graph document";
inline constexpr ContextPhrase prepare_memory_graph_links = "prepare memory graph links";
inline constexpr ContextPhrase query_memory_graph_links = "query memory graph links";
inline constexpr ContextPhrase decode_memory_graph_link = "decode memory graph link";
// Overview.
inline constexpr ContextPhrase open_read_only_memory_overview = "open read-only memory overview";
inline constexpr ContextPhrase read_memory_overview = "read memory overview";
// Archival.
inline constexpr ContextPhrase create_archive_directory = "create archive directory";
// archive.cpp pairs this phrase with the move's source path when the rename fails.
inline constexpr ContextPhrase archive_memory_source = "archive memory source";
}  // namespace context

// An operating-system error number (errno).
struct OsError {
  // This is the raw number given to strerror_r; os_error_text prints it after the system's
  // message.
  int code;
};

// The system's message for the number, then " (os error N)".
std::string os_error_text(OsError error);

// The forward declaration lets Cleanup hold a pointer to the error before the class is defined.
class MemoryIndexError;

namespace memory_index_error {

struct MissingFileName {
  std::filesystem::path path;
};
struct MissingDatabase {
  std::filesystem::path path;
};
struct EmptyQuery {};
struct QueryTooLarge {
  std::uint64_t bytes;
  std::uint64_t maximum;
};
// minimum and maximum are both inclusive, and display() shows them as "minimum..=maximum".
struct InvalidLimit {
  std::uint64_t limit;
  std::uint64_t minimum;
  std::uint64_t maximum;
};
struct TooManyColumns {
  std::uint64_t columns;
  std::uint64_t maximum;
};
// bytes is an estimate, and display() words it as "approximately".
struct ResultTooLarge {
  std::uint64_t bytes;
  std::uint64_t maximum;
};
struct GraphQuery {
  std::string message;
};
// display() names the document by identity and the missing link by ordinal.
struct MissingResolvedLink {
  std::string identity;
  std::uint64_t ordinal;
};
struct Archive {
  std::string message;
};
// The phrase names the step, path is the file it acted on, and source is the errno it failed with.
struct Io {
  ContextPhrase context;
  std::filesystem::path path;
  OsError source;
};
// Unlike Io, this alternative carries no path; display() uses only the phrase and source's
// message.
struct Sqlite {
  ContextPhrase context;
  sqlite::SqliteError source;
};
// The error that made the cleanup necessary, then the removal that failed.
struct Cleanup {
  // These members are defined in errors.cpp, where MemoryIndexError is complete.
  Cleanup(MemoryIndexError error, std::filesystem::path path, OsError source);
  Cleanup(Cleanup&&) noexcept;
  Cleanup& operator=(Cleanup&&) noexcept;
  ~Cleanup();

  // This is never null when built through the constructor; it becomes null only after a move,
  // which display() tolerates.
  std::unique_ptr<MemoryIndexError> error;
  std::filesystem::path path;
  OsError source;
};

}  // namespace memory_index_error

// The error is a closed variant of thirteen alternatives, nested through Cleanup. It is move-only,
// because declaring the move operations suppresses copying and Cleanup owns a unique_ptr.
class MemoryIndexError {
 public:
  // In the order of declaration, which is the order of `index()`.
  using Alternative =
      std::variant<memory_index_error::MissingFileName, memory_index_error::MissingDatabase,
                   memory_index_error::EmptyQuery, memory_index_error::QueryTooLarge,
                   memory_index_error::InvalidLimit, memory_index_error::TooManyColumns,
                   memory_index_error::ResultTooLarge, memory_index_error::GraphQuery,
                   memory_index_error::MissingResolvedLink, memory_index_error::Archive, memory_index_error::Io,
                   memory_index_error::Sqlite, memory_index_error::Cleanup>;

  // The constraint keeps this converting constructor from catching MemoryIndexError itself, which
  // would hijack moves. Being implicit, it lets functions return a bare alternative, as
  // sqlite_error returns memory_index_error::Sqlite{...}.
  template <typename A>
    requires(!std::is_same_v<std::decay_t<A>, MemoryIndexError> && std::is_constructible_v<Alternative, A &&>)
  MemoryIndexError(A&& alternative) : alternative_(std::forward<A>(alternative)) {}

  MemoryIndexError(MemoryIndexError&&) noexcept;
  MemoryIndexError& operator=(MemoryIndexError&&) noexcept;
  ~MemoryIndexError();

  // This follows the variant's list order, so reordering the alternatives changes every index a
  // caller compares against.
  std::size_t index() const { return alternative_.index(); }
  const Alternative& alternative() const { return alternative_; }
  // It gives null when the error holds any other alternative; display() uses it to detect Cleanup
  // links.
  template <typename A>
  const A* get_if() const {
    return std::get_if<A>(&alternative_);
  }

  // The display text; paths appear as UTF-8 with U+FFFD for invalid bytes.
  std::string display() const;

 private:
  Alternative alternative_;
};

// The wrapping alternatives, built next to the call that failed.
MemoryIndexError sqlite_error(ContextPhrase context, sqlite::SqliteError source);
MemoryIndexError io_error(ContextPhrase context, std::filesystem::path path, OsError source);
// The given error becomes the inner error of a new Cleanup, so repeated calls build the chain that
// display() unwinds.
MemoryIndexError cleanup_error(MemoryIndexError error, std::filesystem::path path, OsError source);

// A mapping from an SQLite failure to the error of one step.
inline auto with_sqlite_context(ContextPhrase context) {
  // The lambda captures the phrase by value, so it can outlive the call and still turn any
  // SqliteError into a Sqlite alternative tagged with that step.
  return [context](sqlite::SqliteError source) { return sqlite_error(context, std::move(source)); };
}

}  // namespace vorlen::memory::engine
