// Reading the documents and links of a published index for a graph query.
#include "memory/engine/helpers/querying/graph_loading.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "memory/engine/helpers/querying/read_only_index.hpp"

namespace vorlen::memory::engine::graph_loading {
namespace {

// The contexts of one loading statement, by the step that failed.
struct Contexts {
  ContextPhrase prepare;
  ContextPhrase query;
  ContextPhrase decode;
};

// Every row of `sql` made by `decode` and handed to `keep`, which may drop
// it; the rows read so far go when one fails.
template <typename Row, typename Decode, typename Keep>
Result<std::vector<Row>> load(sqlite::Connection& connection, std::string_view sql, std::string_view relation,
                              const Contexts& contexts, Decode decode, Keep keep) {
  auto prepared = read_only_index::prepare(connection, sql, {relation});
  if (!prepared) return support::err(sqlite_error(contexts.prepare, std::move(prepared).error()));
  sqlite::Statement& statement = *prepared;
  if (const int needed = statement.parameter_count(); needed > 0) {
    return support::err(sqlite_error(
        contexts.query,
        sqlite::SqliteError{SQLITE_ERROR, sqlite::wrong_parameter_count_message(0, static_cast<std::uint64_t>(needed))}));
  }
  std::vector<Row> rows;
  for (;;) {
    auto stepped = statement.step();
    if (!stepped) return support::err(sqlite_error(contexts.decode, std::move(stepped).error()));
    if (!*stepped) break;
    auto row = decode(statement);
    if (!row) return support::err(sqlite_error(contexts.decode, std::move(row).error()));
    keep(rows, std::move(row).value());
  }
  return rows;
}

// Reads column `column` into `out`, remembering the first failure.
template <typename T>
bool read_into(sqlite::Result<T> value, T& out, std::optional<sqlite::SqliteError>& failure) {
  if (!value) {
    failure = std::move(value).error();
    return false;
  }
  out = std::move(value).value();
  return true;
}

sqlite::Result<DocumentRow> decode_document(const sqlite::Statement& statement) {
  DocumentRow row;
  std::optional<sqlite::SqliteError> failure;
  std::string* texts[] = {&row.identity, &row.artifact_kind, &row.archive_state, &row.repository_relative_path,
                          &row.basename, &row.slug};
  for (int column = 0; column < 6; ++column) {
    if (!read_into(statement.read_text(column), *texts[column], failure)) return support::err(std::move(*failure));
  }
  if (!read_into(statement.read_optional_text(6), row.title, failure)) return support::err(std::move(*failure));
  return row;
}

// A text cell read straight from SQLite, the checked reader giving the error
// when it holds anything else; `null_allowed` reads NULL as absent.
bool text_cell(const sqlite::Statement& statement, int column, bool null_allowed,
               std::optional<std::string_view>& out, std::optional<sqlite::SqliteError>& failure) {
  sqlite3_stmt* handle = statement.handle();
  const int type = sqlite3_column_type(handle, column);
  if (type == SQLITE_TEXT) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, column));
    out = std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(handle, column)));
    return true;
  }
  if (type == SQLITE_NULL && null_allowed) {
    out.reset();
    return true;
  }
  auto checked = statement.read_text_view(column);
  failure = checked ? sqlite::SqliteError{SQLITE_MISMATCH, "unreadable text cell"} : std::move(checked).error();
  return false;
}

bool text_cell(const sqlite::Statement& statement, int column, std::string_view& out,
               std::optional<sqlite::SqliteError>& failure) {
  std::optional<std::string_view> text;
  if (!text_cell(statement, column, false, text, failure)) return false;
  out = *text;
  return true;
}

// The row's texts still point into SQLite's buffers; `keep` moves them into the arena.
sqlite::Result<LinkRow> decode_link(const sqlite::Statement& statement) {
  LinkRow row;
  std::optional<sqlite::SqliteError> failure;
  if (!text_cell(statement, 0, row.document_identity, failure) ||
      !read_into(statement.read_int64(1), row.ordinal, failure) || !text_cell(statement, 2, row.target, failure) ||
      !text_cell(statement, 3, row.resolution_status, failure) ||
      !text_cell(statement, 4, true, row.resolved_document_identity, failure) ||
      !text_cell(statement, 5, row.relationship, failure)) {
    return support::err(std::move(*failure));
  }
  return row;
}

// Relationship and status texts usually come from a handful of values, each
// stored once. An index we did not write may hold any number of them: past
// the first few distinct ones, a text is stored like any other, so that
// neither the lookups nor the set grow with the rows.
constexpr std::size_t kCommonTexts = 64;

std::string_view keep_common(TextArena& texts, std::unordered_set<std::string_view>& seen, std::string_view text) {
  if (const auto known = seen.find(text); known != seen.end()) return *known;
  const std::string_view stored = texts.store(text);
  if (seen.size() < kCommonTexts) seen.insert(stored);
  return stored;
}

}  // namespace

std::string_view relationship_text(MemoryGraphRelationship relationship) {
  switch (relationship) {
    case MemoryGraphRelationship::Link:
      return "link";
    case MemoryGraphRelationship::Related:
      return "related";
    case MemoryGraphRelationship::DependsOn:
      return "depends-on";
    case MemoryGraphRelationship::Supersedes:
      return "supersedes";
    case MemoryGraphRelationship::DiscoveredFrom:
      return "discovered-from";
    case MemoryGraphRelationship::Implements:
      return "implements";
    case MemoryGraphRelationship::Documents:
      return "documents";
  }
  return "";
}

Result<std::vector<DocumentRow>> load_documents(sqlite::Connection& connection) {
  return load<DocumentRow>(connection, kDocumentsQuery, "documents",
                           Contexts{context::prepare_memory_graph_documents, context::query_memory_graph_documents,
                                    context::decode_memory_graph_document},
                           decode_document, [](std::vector<DocumentRow>& rows, DocumentRow row) {
                             rows.push_back(std::move(row));
                           });
}

Result<LinkRows> load_links(sqlite::Connection& connection, std::span<const MemoryGraphRelationship> relationships) {
  LinkRows links;
  std::unordered_set<std::string_view> common;
  // A request may name a relationship more than once; each link is tested
  // against the distinct texts only.
  std::vector<std::string_view> wanted;
  for (const MemoryGraphRelationship relationship : relationships) {
    const std::string_view text = relationship_text(relationship);
    if (std::find(wanted.begin(), wanted.end(), text) == wanted.end()) wanted.push_back(text);
  }
  const auto requested = [&](const LinkRow& link) {
    return wanted.empty() || std::find(wanted.begin(), wanted.end(), link.relationship) != wanted.end();
  };
  auto rows = load<LinkRow>(
      connection, kLinksQuery, "links",
      Contexts{context::prepare_memory_graph_links, context::query_memory_graph_links, context::decode_memory_graph_link},
      decode_link, [&](std::vector<LinkRow>& kept, LinkRow row) {
        if (!requested(row)) return;
        row.document_identity = links.texts.store(row.document_identity);
        row.target = links.texts.store(row.target);
        row.resolution_status = keep_common(links.texts, common, row.resolution_status);
        if (row.resolved_document_identity) row.resolved_document_identity = links.texts.store(*row.resolved_document_identity);
        row.relationship = keep_common(links.texts, common, row.relationship);
        kept.push_back(row);
      });
  if (!rows) return support::err(std::move(rows).error());
  links.rows = std::move(rows).value();
  return links;
}

std::string_view TextArena::store(std::string_view text) {
  if (text.size() > left_) {
    // A text longer than a block gets a block of its own.
    const std::size_t size = std::max(kBlockBytes, text.size());
    blocks_.push_back(std::make_unique<char[]>(size));
    next_ = blocks_.back().get();
    left_ = size;
  }
  char* at = next_;
  std::copy(text.begin(), text.end(), at);
  next_ += text.size();
  left_ -= text.size();
  return std::string_view(at, text.size());
}

}  // namespace vorlen::memory::engine::graph_loading
