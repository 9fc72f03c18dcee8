// What an existing index says it holds, and whether it can be trusted as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "memory/engine/helpers/sqlite/connection.hpp"
#include "memory/engine/helpers/synchronisation/source_facts.hpp"

namespace vorlen::memory::engine::synchronisation {

inline constexpr std::int64_t kAcceptedSchemaVersion = 3;
inline constexpr std::int64_t kAcceptedParserContractVersion = 1;

inline constexpr std::string_view kVersionQuery = "SELECT schema_version, parser_contract_version FROM meta";
inline constexpr std::string_view kStoredDocumentsQuery =
    "SELECT identity, repository_relative_path, content_sha256 FROM documents ORDER BY identity, "
    "repository_relative_path";
inline constexpr std::string_view kStoredSkillFilesQuery =
    "SELECT skill_identity, bundle_relative_path, repository_relative_path, content_sha256 FROM skill_files ORDER BY "
    "skill_identity, bundle_relative_path, repository_relative_path";

struct StoredIndex {
  std::vector<SourceFact> documents;
  std::vector<SourceFact> skill_files;
  std::int64_t document_count = 0;
  std::int64_t section_count = 0;
  std::int64_t link_count = 0;
};

struct Inspection {
  // The version pair is the accepted one, every documented relation can be
  // prepared and the stored facts were read.
  bool fresh = false;
  // Absent when the stored facts or counts could not be read.
  std::optional<StoredIndex> stored;
};

// Reads the index at the path through a read-only connection that is closed
// before returning. Never fails: whatever cannot be read makes the index stale.
// A relation is read only when it is exactly as the memory schema creates it;
// any other gives no stored facts, since reading it could run anything.
Inspection inspect(const std::filesystem::path& database_path);

// The rows of the stored documents and skill files queries as facts; a NULL
// or non-text cell, or a table that is not as the memory schema creates it,
// is a failure.
sqlite::Result<std::vector<SourceFact>> read_documents(sqlite::Connection& connection);
sqlite::Result<std::vector<SourceFact>> read_skill_files(sqlite::Connection& connection);

// "SELECT count(*) FROM " and the table, once the table is found to be ours.
sqlite::Result<std::int64_t> count(sqlite::Connection& connection, std::string_view table);

}  // namespace vorlen::memory::engine::synchronisation
