// Reading the documents and links of a published index for a graph query.
#include "memory/engine/helpers/querying/graph_loading.hpp"

#include <algorithm>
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

// Every row of `sql` made by `decode`; the rows read so far go when one fails.
template <typename Row, typename Decode>
Result<std::vector<Row>> load(sqlite::Connection& connection, std::string_view sql, const Contexts& contexts,
                              Decode decode) {
  auto prepared = read_only_index::prepare(connection, sql);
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
    rows.push_back(std::move(row).value());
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

sqlite::Result<LinkRow> decode_link(const sqlite::Statement& statement) {
  LinkRow row;
  std::optional<sqlite::SqliteError> failure;
  if (!read_into(statement.read_text(0), row.document_identity, failure) ||
      !read_into(statement.read_int64(1), row.ordinal, failure) ||
      !read_into(statement.read_text(2), row.target, failure) ||
      !read_into(statement.read_text(3), row.resolution_status, failure) ||
      !read_into(statement.read_optional_text(4), row.resolved_document_identity, failure) ||
      !read_into(statement.read_text(5), row.relationship, failure)) {
    return support::err(std::move(*failure));
  }
  return row;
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
  return load<DocumentRow>(connection, kDocumentsQuery,
                           Contexts{context::prepare_memory_graph_documents, context::query_memory_graph_documents,
                                    context::decode_memory_graph_document},
                           decode_document);
}

Result<std::vector<LinkRow>> load_links(sqlite::Connection& connection,
                                        std::span<const MemoryGraphRelationship> relationships) {
  auto links = load<LinkRow>(connection, kLinksQuery,
                             Contexts{context::prepare_memory_graph_links, context::query_memory_graph_links,
                                      context::decode_memory_graph_link},
                             decode_link);
  if (!links || relationships.empty()) return links;
  std::vector<LinkRow>& rows = *links;
  const auto requested = [&](const LinkRow& link) {
    return std::any_of(relationships.begin(), relationships.end(), [&](MemoryGraphRelationship relationship) {
      return relationship_text(relationship) == link.relationship;
    });
  };
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const LinkRow& link) { return !requested(link); }),
             rows.end());
  return links;
}

}  // namespace vorlen::memory::engine::graph_loading
