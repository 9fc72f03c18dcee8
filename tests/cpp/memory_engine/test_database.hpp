// Fresh index databases and hand-written rows for the engine tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/helpers/sqlite/connection.hpp"

namespace vorlen::memory::engine::testing {

// A directory under the system's temporary directory, removed with its content.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Opens `filename` read-write (":memory:" by default) with foreign keys on,
// as the build does, and creates the schema.
sqlite::Connection fresh_index(const std::string& filename = ":memory:");

// Fails the test on an SQLite failure.
void exec(sqlite::Connection& connection, const std::string& sql);

// Every row of a query, each cell as text ("NULL" for SQL NULL), joined by "|".
std::vector<std::string> rows(sqlite::Connection& connection, const std::string& sql);

// Runs one statement with its parameters bound in order.
template <typename... Values>
void run(sqlite::Connection& connection, const std::string& sql, const Values&... values) {
  auto statement = connection.cached(sql);
  ASSERT_TRUE(statement.ok()) << sql << "\n" << statement.error().message;
  auto bound = statement->get().bind_all(values...);
  ASSERT_TRUE(bound.ok()) << sql << "\n" << bound.error().message;
  auto ran = statement->get().run();
  ASSERT_TRUE(ran.ok()) << sql << "\n" << ran.error().message;
}

struct DocumentRow {
  std::string identity;
  std::string artifact_kind = "task";
  std::optional<std::string> lifecycle = "in-progress";
  bool archived = false;
  bool valid = true;
  std::optional<std::string> raw_markdown = std::nullopt;
  std::optional<std::string> title = "Title";
};

// Writes the documents row; paths and digests are derived from the identity.
void insert_document(sqlite::Connection& connection, const DocumentRow& document);

struct LinkRow {
  std::string document_identity;
  std::uint64_t ordinal = 0;
  std::string resolution_status = "resolved";
  std::optional<std::string> resolved_document_identity = std::nullopt;
  std::optional<std::string> relationship_kind = "depends-on";
  std::string syntax_kind = "wikilink";
};

void insert_link(sqlite::Connection& connection, const LinkRow& link);

}  // namespace vorlen::memory::engine::testing
