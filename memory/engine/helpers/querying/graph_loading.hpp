// Reading the documents and links of a published index for a graph query.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "memory/engine/models/memory_graph_request.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::graph_loading {

inline constexpr std::string_view kDocumentsQuery =
    "SELECT identity, artifact_kind, archive_state, repository_relative_path, basename, slug, title FROM documents "
    "ORDER BY identity";
inline constexpr std::string_view kLinksQuery =
    "SELECT document_identity, ordinal, target, resolution_status, resolved_document_identity, "
    "coalesce(relationship_kind, 'link') FROM links ORDER BY document_identity, ordinal";

struct DocumentRow {
  std::string identity;
  std::string artifact_kind;
  std::string archive_state;
  std::string repository_relative_path;
  std::string basename;
  std::string slug;
  std::optional<std::string> title;

  friend bool operator==(const DocumentRow&, const DocumentRow&) = default;
};

// Texts of the link rows, kept in large blocks: an index holds many links,
// each with several short texts. Views stay valid while the arena lives,
// also when it is moved.
class TextArena {
 public:
  std::string_view store(std::string_view text);

 private:
  static constexpr std::size_t kBlockBytes = 1 << 16;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;  // the free part of the last block
  std::size_t left_ = 0;
};

// The texts are views into the arena of the rows that hold the link.
struct LinkRow {
  std::string_view document_identity;
  std::int64_t ordinal = 0;
  std::string_view target;
  std::string_view resolution_status;
  std::optional<std::string_view> resolved_document_identity;
  // The relationship kind, or "link" where none is stored.
  std::string_view relationship;

  friend bool operator==(const LinkRow&, const LinkRow&) = default;
};

struct LinkRows {
  TextArena texts;
  std::vector<LinkRow> rows;
};

template <typename T>
using Result = support::Result<T, MemoryIndexError>;

// The text a relationship selects in the relationship column.
std::string_view relationship_text(MemoryGraphRelationship relationship);

// Every document, in identity order.
Result<std::vector<DocumentRow>> load_documents(sqlite::Connection& connection);

// Every link in (document_identity, ordinal) order, reduced to the requested
// relationships; none requested keeps every link.
Result<LinkRows> load_links(sqlite::Connection& connection, std::span<const MemoryGraphRelationship> relationships);

}  // namespace vorlen::memory::engine::graph_loading
