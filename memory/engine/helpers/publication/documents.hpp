// Document rows and document keys of one batch.
#pragma once

#include <cstdint>

#include "memory/corpus/models.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::documents {

inline constexpr std::string_view kInsertDocument =
    "INSERT INTO documents VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
    "?19, ?20)";
inline constexpr std::string_view kInsertDocumentKey = "INSERT INTO _document_keys VALUES (?1, ?2)";

// `documents` rows one at a time, through the connection's cached statement.
class DocumentRows {
 public:
  // Failure: "prepare document insertion".
  static support::Result<DocumentRows, MemoryIndexError> prepare(sqlite::Connection& connection);
  // Failure: "insert document".
  support::Result<support::Unit, MemoryIndexError> write(const corpus::CorpusDocument& document,
                                                         std::uint64_t diagnostic_count);

 private:
  explicit DocumentRows(sqlite::Statement& statement) : statement_(&statement) {}
  sqlite::Statement* statement_;
};

// One `_document_keys` row per batch document, keys counting on from `first_key`.
support::Result<support::Unit, MemoryIndexError> insert_keys(sqlite::Connection& connection,
                                                             const corpus::MemoryCorpus& batch,
                                                             std::uint64_t first_key);

}  // namespace vorlen::memory::engine::documents
