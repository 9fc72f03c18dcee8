// Temporary memory trees, hand-made corpus records and readers of built index files for the build tests.
#include "tests/cpp/memory_index_build/index_fixture.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "memory/engine/helpers/schema/create_memory_schema.hpp"

namespace vorlen::memory::engine::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // TMPDIR is used only when set and non-empty, otherwise /tmp; the trailing XXXXXX is the part
  // mkdtemp replaces.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorlen-index-XXXXXX";
  // mkdtemp rewrites the X characters in place, which is why it gets pattern.data() and why path_
  // is read from pattern afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing; a directory that cannot be removed
  // is left behind.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  // Binary and truncating, so the file holds exactly the given bytes even when it already existed
  // with longer content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // The stream is checked after the write, so a failed or short write throws.
  if (!out) throw std::runtime_error("write " + path.string());
}

std::optional<std::string> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened, a missing one included, gives nullopt, so tests can tell a
  // vanished file from an empty one.
  if (!in) return std::nullopt;
  std::ostringstream out;
  // Copies the whole stream buffer, so every byte arrives, embedded zeros included.
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> directory_names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  // Only the last component of each entry is kept; this iterator throws when the directory does
  // not exist.
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  // Sorting makes the list independent of the order the file system returns entries in.
  std::sort(names.begin(), names.end());
  return names;
}

std::string stamp(std::uint64_t n) {
  char text[32];
  // n is reduced modulo 10^6 into six zero-padded digits, so n = 1 ends in "_000001Z" and n =
  // 1000000 gives the same text as n = 0; the result is 23 characters, inside the 32-byte buffer.
  std::snprintf(text, sizeof text, "20250101T000000_%06lluZ", static_cast<unsigned long long>(n % 1000000));
  return text;
}

std::string MemoryTree::task(std::string_view lifecycle, std::string_view timestamp, std::string_view slug,
                             std::string_view content, bool archived) const {
  // Lifecycle L, timestamp T and slug s give ".ai/tasks/L/T__FEAT-s.md", or the same below
  // ".ai/_archive/tasks/" when archived.
  const std::string relative = std::string(archived ? ".ai/_archive/tasks/" : ".ai/tasks/") + std::string(lifecycle) +
                               "/" + std::string(timestamp) + "__FEAT-" + std::string(slug) + ".md";
  return file(relative, content);
}

std::string MemoryTree::note(std::string_view timestamp, std::string_view slug, std::string_view content,
                             bool archived) const {
  // Notes land at "knowledge/repo/notes/T__NOTE-s.md" below ".ai/" or ".ai/_archive/".
  const std::string relative = std::string(archived ? ".ai/_archive/" : ".ai/") + "knowledge/repo/notes/" +
                               std::string(timestamp) + "__NOTE-" + std::string(slug) + ".md";
  return file(relative, content);
}

std::string MemoryTree::skill(std::string_view name, std::string_view content, bool archived) const {
  return skill_file(name, "SKILL.md", content, archived);
}

std::string MemoryTree::skill_file(std::string_view name, std::string_view relative, std::string_view content,
                                   bool archived) const {
  // Skill files go to "knowledge/repo/skills/<name>/<relative>", so several files share one bundle
  // directory.
  return file(std::string(archived ? ".ai/_archive/" : ".ai/") + "knowledge/repo/skills/" + std::string(name) + "/" +
                  std::string(relative),
              content);
}

std::string MemoryTree::file(std::string_view relative, std::string_view content) const {
  // Returns the relative path exactly as given, not the absolute path written to.
  write_file(root_ / relative, content);
  return std::string(relative);
}

sqlite::Connection open_index(const std::filesystem::path& path) {
  // Read-only, so a test inspecting an index cannot change it.
  auto opened = sqlite::Connection::open(path.native(), sqlite::kOpenReadOnly);
  if (!opened) throw std::runtime_error("open " + path.string() + ": " + opened.error().message);
  return std::move(opened).value();
}

std::vector<std::string> rows(sqlite::Connection& connection, const std::string& sql) {
  std::vector<std::string> out;
  auto prepared = connection.prepare(sql);
  // A statement that fails to prepare records a test failure and yields no rows, so the test
  // carries on.
  if (!prepared) {
    ADD_FAILURE() << sql << "\n" << prepared.error().message;
    return out;
  }
  sqlite::Statement& statement = *prepared;
  for (;;) {
    auto stepped = statement.step();
    // A step error records a failure and keeps the rows read before it.
    if (!stepped) {
      ADD_FAILURE() << sql << "\n" << stepped.error().message;
      break;
    }
    // A step that succeeds with false means no more rows.
    if (!*stepped) break;
    std::string row;
    for (int i = 0; i < statement.column_count(); ++i) {
      if (i > 0) row += "|";
      // SQL NULL becomes the text NULL; every other cell, numbers included, is taken in its text
      // form.
      row += statement.column_type(i) == sqlite::ColumnType::Null ? std::string("NULL")
                                                                  : std::string(statement.column_text(i));
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::int64_t scalar(sqlite::Connection& connection, const std::string& sql) {
  const auto found = rows(connection, sql);
  // Zero rows or several rows record a failure and give -1.
  if (found.size() != 1) {
    ADD_FAILURE() << sql << " gave " << found.size() << " rows";
    return -1;
  }
  // stoll reads the leading integer, so a row "3|1" would give 3; a non-numeric first cell makes
  // it throw.
  return std::stoll(found[0]);
}

sqlite::Connection schema_database() {
  auto opened = sqlite::Connection::open(":memory:", sqlite::kOpenReadWriteCreate);
  if (!opened) throw std::runtime_error(opened.error().message);
  sqlite::Connection connection = std::move(opened).value();
  // Foreign keys are on before the schema is created, so rows inserted by tests are checked
  // against the schema's foreign keys.
  if (auto done = connection.exec("PRAGMA foreign_keys = ON;"); !done) throw std::runtime_error(done.error().message);
  if (auto done = create_memory_schema(connection); !done) throw std::runtime_error(done.error().display());
  return connection;
}

source::DiscoveredDocument discovered(std::string_view identity, std::string_view path) {
  source::DiscoveredDocument d;
  d.identity = std::string(identity);
  // The text before the first colon picks the kind; anything other than note, decision or skill
  // becomes a task.
  const std::string word(identity.substr(0, identity.find(':')));
  d.artifact_kind = word == "note"       ? source::ArtifactKind::Note
                    : word == "decision" ? source::ArtifactKind::Decision
                    : word == "skill"    ? source::ArtifactKind::Skill
                                         : source::ArtifactKind::Task;
  // Tasks also need a category and a lifecycle, fixed here to Feature and InProgress.
  if (d.artifact_kind == source::ArtifactKind::Task) {
    d.task_category = source::TaskCategory::Feature;
    d.lifecycle = source::Lifecycle::InProgress;
  }
  d.repository_relative_path = std::string(path);
  // Archived exactly when the path lies below ".ai/_archive/".
  d.archived = path.starts_with(".ai/_archive/");
  d.filesystem_path = "/repo/" + std::string(path);
  // For a path without a slash, rfind gives npos and npos + 1 wraps to 0, so the basename is the
  // whole path.
  d.basename = std::string(path.substr(path.rfind('/') + 1));
  d.slug = "slug";
  // The creation timestamp is the text after "kind:", for example "A" for "task:A"; skills get
  // none. An identity without a colon makes word the whole identity, and this substr then starts
  // past the end and throws std::out_of_range.
  if (d.artifact_kind != source::ArtifactKind::Skill) d.creation_timestamp = std::string(identity.substr(word.size() + 1));
  // Sixty-four characters, the length of a hex SHA-256 digest.
  d.content_sha256 = std::string(64, 'a');
  return d;
}

corpus::CorpusDocument document(std::string_view identity, std::string_view path,
                                std::optional<markdown::ParsedMarkdown> parsed) {
  return corpus::CorpusDocument{discovered(identity, path), std::move(parsed)};
}

}  // namespace vorlen::memory::engine::testing
