// Document rows and document keys of one batch.
#include "memory/engine/helpers/publication/documents.hpp"

#include <optional>
#include <string_view>

#include "memory/engine/helpers/publication/values.hpp"

namespace vorlen::memory::engine::documents {
namespace {

// An empty string is bound as absent instead of as empty text; write uses this for the task
// category and lifecycle texts.
std::optional<std::string_view> optional_text(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

support::Result<DocumentRows, MemoryIndexError> DocumentRows::prepare(sqlite::Connection& connection) {
  auto cached = connection.cached(kInsertDocument);
  if (!cached) return support::err(sqlite_error(context::prepare_document_insertion, std::move(cached).error()));
  // Only a pointer to the statement from cached is kept, so the rows are usable only while that
  // statement lives.
  return DocumentRows(cached->get());
}

support::Result<support::Unit, MemoryIndexError> DocumentRows::write(const corpus::CorpusDocument& document,
                                                                     std::uint64_t diagnostic_count) {
  const source::DiscoveredDocument& d = document.discovered;
  std::optional<std::string_view> raw_markdown, plain_text, title;
  // Without a parsed form the markdown, plain text and title stay absent and the status column
  // gets "invalid"; a parsed document without a title still binds no title.
  if (document.parsed) {
    raw_markdown = document.parsed->source;
    plain_text = document.parsed->plain_text;
    if (document.parsed->title) title = *document.parsed->title;
  }
  // The twenty arguments bind in order to ?1 through ?20 of kInsertDocument, so a column added or
  // moved needs both changed together.
  auto ran = statement_->run_with(
      d.identity, source::artifact_word(d.artifact_kind), optional_text(source::task_category_text(d.task_category)),
      optional_text(source::lifecycle_text(d.lifecycle)), std::string_view(d.archived ? "archived" : "active"),
      d.repository_relative_path, values::path_text(d.filesystem_path), d.basename, d.slug, d.creation_timestamp,
      d.content_sha256, d.byte_size, values::unix_nanoseconds(d.modified_at_ns),
      values::unix_nanoseconds(d.changed_at_ns), source::git_tracking_text(d.git_tracking),
      std::string_view(document.parsed ? "valid" : "invalid"), diagnostic_count, raw_markdown, plain_text, title);
  if (!ran) return support::err(sqlite_error(context::insert_document, std::move(ran).error()));
  return support::Unit{};
}

support::Result<support::Unit, MemoryIndexError> insert_keys(sqlite::Connection& connection,
                                                             const corpus::MemoryCorpus& batch,
                                                             std::uint64_t first_key) {
  auto cached = connection.cached(kInsertDocumentKey);
  if (!cached) return support::err(sqlite_error(context::prepare_document_key_insertion, std::move(cached).error()));
  sqlite::Statement& statement = cached->get();
  // Keys follow batch order: three documents from first_key 10 get 10, 11 and 12. The first failed
  // insert stops the loop, and rows already inserted are not undone here.
  std::uint64_t key = first_key;
  for (const corpus::CorpusDocument& document : batch.documents) {
    auto ran = statement.run_with(key++, document.discovered.identity);
    if (!ran) return support::err(sqlite_error(context::insert_document_key, std::move(ran).error()));
  }
  return support::Unit{};
}

}  // namespace vorlen::memory::engine::documents
