// Fresh index databases and hand-written rows for the engine tests.
#include "test_database.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "memory/engine/helpers/schema/create_memory_schema.hpp"

namespace vorlen::memory::engine::testing {

// The name joins the process id with a counter shared by all instances in the process, so
// concurrent test processes and several directories in one process get different names. A leftover
// directory of the same name is removed first.
TemporaryDirectory::TemporaryDirectory() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("vorlen-memory-engine-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TemporaryDirectory::~TemporaryDirectory() {
  // The error_code overload keeps removal failures from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// It throws instead of using ASSERT, because gtest's fatal assertions only work in functions
// returning void. Foreign keys are switched on before create_memory_schema runs.
sqlite::Connection fresh_index(const std::string& filename) {
  auto opened = sqlite::Connection::open(filename, sqlite::kOpenReadWriteCreate);
  if (!opened) throw std::runtime_error("open: " + opened.error().message);
  sqlite::Connection connection = std::move(opened).value();
  exec(connection, "PRAGMA foreign_keys = ON;");
  auto created = create_memory_schema(connection);
  if (!created) throw std::runtime_error(created.error().display());
  return connection;
}

// ASSERT_TRUE returns only from this helper. The failure is recorded, but the calling test goes on
// after it.
void exec(sqlite::Connection& connection, const std::string& sql) {
  auto done = connection.exec(sql);
  ASSERT_TRUE(done.ok()) << sql << "\n" << done.error().message;
}

// It uses ADD_FAILURE because the function returns a value. A prepare failure returns an empty
// vector, and a step failure returns the rows read up to that point.
std::vector<std::string> rows(sqlite::Connection& connection, const std::string& sql) {
  std::vector<std::string> out;
  auto prepared = connection.prepare(sql);
  if (!prepared) {
    ADD_FAILURE() << sql << "\n" << prepared.error().message;
    return out;
  }
  sqlite::Statement& statement = *prepared;
  for (;;) {
    auto stepped = statement.step();
    if (!stepped) {
      ADD_FAILURE() << sql << "\n" << stepped.error().message;
      break;
    }
    if (!*stepped) break;
    std::string row;
    for (int i = 0; i < statement.column_count(); ++i) {
      if (i > 0) row += "|";
      // Cells are checked by type, so a NULL cell and an empty string come out differently.
      row += statement.column_type(i) == sqlite::ColumnType::Null ? std::string("NULL")
                                                                  : std::string(statement.column_text(i));
    }
    out.push_back(row);
  }
  return out;
}

void insert_document(sqlite::Connection& connection, const DocumentRow& d) {
  // The INSERT has no column list, so the order of the twenty values must match the documents
  // table's column order in the schema.
  auto statement = connection.cached("INSERT INTO documents VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                                     "?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)");
  ASSERT_TRUE(statement.ok()) << statement.error().message;
  // For example, identity "a" with archived set gives ".ai/_archive/a.md",
  // "/repo/.ai/_archive/a.md" and "a.md".
  const std::string path = (d.archived ? ".ai/_archive/" : ".ai/") + d.identity + ".md";
  // Only tasks bind "feature" and their lifecycle; other kinds bind NULL in both places.
  const bool is_task = d.artifact_kind == "task";
  // An invalid row binds NULL for the markdown and both title values, and 1 instead of 0 in the
  // seventeenth place.
  auto bound = statement->get().bind_all(
      d.identity, d.artifact_kind, is_task ? std::optional<std::string>("feature") : std::nullopt,
      is_task ? d.lifecycle : std::nullopt, d.archived ? "archived" : "active", path, "/repo/" + path,
      d.identity + ".md", "slug", std::optional<std::string>("2024-01-01T00-00-00-000Z"), std::string(64, 'a'),
      std::uint64_t{10}, std::int64_t{-1500000000}, std::nullopt, "tracked", d.valid ? "valid" : "invalid",
      std::uint64_t{d.valid ? 0u : 1u}, d.valid ? d.raw_markdown.value_or("# Title\n") : std::optional<std::string>(),
      d.valid ? std::optional<std::string>("Title") : std::nullopt, d.valid ? d.title : std::nullopt);
  ASSERT_TRUE(bound.ok()) << bound.error().message;
  auto ran = statement->get().run();
  ASSERT_TRUE(ran.ok()) << d.identity << ": " << ran.error().message;
}

void insert_link(sqlite::Connection& connection, const LinkRow& l) {
  // The values are positional, as in insert_document. Whether relationship_kind has a value is
  // bound as a bool right after it.
  auto statement = connection.cached("INSERT INTO links VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                                     "?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)");
  ASSERT_TRUE(statement.ok()) << statement.error().message;
  auto bound = statement->get().bind_all(
      l.document_identity, l.ordinal, std::optional<std::uint64_t>(1), std::nullopt, l.syntax_kind, "target",
      std::nullopt, std::nullopt, std::nullopt, l.resolved_document_identity, std::nullopt, l.resolution_status,
      l.relationship_kind, l.relationship_kind.has_value(), "[[target]]", std::uint64_t{3}, std::uint64_t{0},
      std::uint64_t{10}, std::uint64_t{3}, std::uint64_t{4});
  ASSERT_TRUE(bound.ok()) << bound.error().message;
  auto ran = statement->get().run();
  ASSERT_TRUE(ran.ok()) << l.document_identity << " " << l.ordinal << ": " << ran.error().message;
}

}  // namespace vorlen::memory::engine::testing
