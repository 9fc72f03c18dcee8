// Index files on disk and snapshots of a directory for the query and sync tests.
#include "index_fixture.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "memory/engine/helpers/schema/create_memory_schema.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "support/sha256.hpp"

namespace vorlen::memory::engine::testing {

TemporaryDirectory::TemporaryDirectory() {
  // The atomic counter keeps names distinct across threads, and the process id keeps them distinct
  // across processes.
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("vorlen-memory-query-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // The removal clears anything an earlier process with the same id left behind.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TemporaryDirectory::~TemporaryDirectory() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  // binary avoids newline translation, and trunc replaces any earlier content. The stream is
  // checked only after the write, which catches a failed open as well.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("write " + path.string());
}

std::string stamp(int n) {
  char text[32];
  // The modulo keeps the number to six digits, so n = 42 ends in "_000042Z" and n = 1000042 gives
  // the same stamp.
  std::snprintf(text, sizeof text, "20250101T000000_%06dZ", n % 1000000);
  return text;
}

std::string task_path(std::string_view lifecycle, int n, std::string_view slug) {
  // For example, task_path("in-progress", 1, "first") gives ".ai/tasks/in-progress/" + stamp(1) +
  // "__FEAT-first.md".
  return ".ai/tasks/" + std::string(lifecycle) + "/" + stamp(n) + "__FEAT-" + std::string(slug) + ".md";
}

std::string note_path(int n, std::string_view slug) {
  return ".ai/knowledge/repo/notes/" + stamp(n) + "__NOTE-" + std::string(slug) + ".md";
}

std::string skill_path(std::string_view bundle, std::string_view relative) {
  return ".ai/knowledge/repo/skills/" + std::string(bundle) + "/" + std::string(relative);
}

void write_index(const std::filesystem::path& path, int documents) {
  auto opened = sqlite::Connection::open(path.string(), sqlite::kOpenReadWriteCreate);
  if (!opened) throw std::runtime_error("open: " + opened.error().message);
  sqlite::Connection connection = std::move(opened).value();
  // One transaction, unsynced: the tests need the file, not its durability.
  if (auto begun = connection.exec("PRAGMA synchronous = OFF; BEGIN;"); !begun) {
    throw std::runtime_error(begun.error().message);
  }
  if (auto created = create_memory_schema(connection); !created) throw std::runtime_error(created.error().display());
  {
  auto insert = connection.prepare(
      "INSERT INTO documents VALUES (?1, 'task', 'feature', 'in-progress', 'active', ?2, ?2, ?2, 'slug', NULL, "
      "?3, 10, -1500000000, NULL, 'tracked', 'valid', 0, '# Title', 'Title', 'Title')");
  if (!insert) throw std::runtime_error(insert.error().message);
  for (int i = 0; i < documents; ++i) {
    char identity[32];
    // i = 7 gives "task:0007". Past 9999 the number simply gets more digits.
    std::snprintf(identity, sizeof identity, "task:%04d", i);
    const std::string path_text = std::string(".ai/tasks/") + identity + ".md";
    auto bound = insert->bind_all(std::string(identity), path_text, support::sha256_hex(identity));
    if (!bound) throw std::runtime_error(bound.error().message);
    if (auto ran = insert->run(); !ran) throw std::runtime_error(ran.error().message);
  }
  }
  if (auto committed = connection.exec("COMMIT;"); !committed) throw std::runtime_error(committed.error().message);
  if (auto closed = connection.close(); !closed) throw std::runtime_error(closed.error().message);
}

FileState file_state(const std::filesystem::path& path) {
  FileState state;
  struct stat status {};
  // lstat does not follow symbolic links. A missing path returns the all-default state.
  if (::lstat(path.c_str(), &status) != 0) return state;
  state.size = static_cast<std::uint64_t>(status.st_size);
  state.inode = static_cast<std::uint64_t>(status.st_ino);
  // Seconds and nanoseconds are combined into one nanosecond count.
  state.modified_ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  // Only regular files are hashed, so directories and links keep an empty digest.
  if (S_ISREG(status.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    state.sha256 = support::sha256_hex(content.str());
  }
  return state;
}

std::map<std::string, FileState> snapshot(const std::filesystem::path& directory) {
  std::map<std::string, FileState> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    // Keys are paths relative to the directory, so two snapshots of the same tree compare equal
    // whatever the iteration order.
    out[std::filesystem::relative(entry.path(), directory).string()] = file_state(entry.path());
  }
  return out;
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  // Each entry under /proc/self/fd is an open descriptor. The count includes the one the iterator
  // itself holds open.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

}  // namespace vorlen::memory::engine::testing
