// The database's file name and directory, and the unique names of the temporary database and its sidecars.
#include "memory/engine/helpers/publication/temporary_names.hpp"

#include <atomic>
#include <vector>

namespace vorlen::memory::engine::publication {
namespace {

// Relaxed ordering is enough, because only the uniqueness of each fetched value matters.
std::atomic<std::uint64_t> temporary_counter{0};

// One component of a path text: where it ends and what it is.
struct Component {
  // One past the component's last byte in the path text.
  std::size_t end = 0;
  enum Kind { Root, CurrentDirectory, ParentDirectory, Name } kind = Name;
};

// The components as a path model that ignores repeated slashes, trailing
// slashes and "." inside the path (a leading "." of a relative path stays).
std::vector<Component> components(std::string_view path) {
  std::vector<Component> out;
  std::size_t at = 0;
  // A leading slash becomes a Root component ending at 1.
  if (!path.empty() && path[0] == '/') {
    out.push_back({1, Component::Root});
    at = 1;
  }
  while (at < path.size()) {
    // Repeated and trailing slashes produce no component.
    if (path[at] == '/') {
      ++at;
      continue;
    }
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    if (part == ".") {
      // "." is kept only as the first component. "./a/./b" gives CurrentDirectory, a and b, while
      // "/./a" drops the "." after Root.
      if (out.empty()) out.push_back({end, Component::CurrentDirectory});
    } else if (part == "..") {
      // ".." is kept as it is and is never collapsed with the name before it.
      out.push_back({end, Component::ParentDirectory});
    } else {
      out.push_back({end, Component::Name});
    }
    at = end;
  }
  return out;
}

}  // namespace

std::optional<std::string> database_file_name(std::string_view path) {
  const auto parts = components(path);
  // For example, "dir/db.sqlite/" gives Name "dir" ending at 3 and Name "db.sqlite" ending at 13.
  if (parts.empty() || parts.back().kind != Component::Name) return std::nullopt;
  const std::size_t end = parts.back().end;
  // A Name is never empty, so end - 1 is in range. In the example above, rfind finds 3, start is
  // 4, and the result is "db.sqlite".
  const std::size_t slash = path.rfind('/', end - 1);
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(path.substr(start, end - start));
}

std::filesystem::path database_directory(std::string_view path) {
  const auto parts = components(path);
  // A path with fewer than two components, such as "db" or "/", has no parent in its text.
  if (parts.size() < 2) return ".";
  // The text is cut at the end of the second-to-last component. "/db" gives "/", "a//b/" gives
  // "a", and "a/../b" gives "a/..".
  const std::string_view parent = path.substr(0, parts[parts.size() - 2].end);
  return parent.empty() ? std::filesystem::path(".") : std::filesystem::path(std::string(parent));
}

// fetch_add returns the value before the increment, so the first call yields 0.
std::uint64_t next_temporary_number() { return temporary_counter.fetch_add(1, std::memory_order_relaxed); }

std::filesystem::path temporary_database_path(const std::filesystem::path& directory, std::string_view name,
                                              std::int64_t process_id, std::uint64_t number) {
  std::string text = directory.native();
  // No second slash is added, and an empty directory yields a bare name. For example, "data",
  // "index.db", 42 and 7 give "data/.index.db.vorlen-memory-42-7.tmp".
  if (!text.empty() && text.back() != '/') text += '/';
  text += '.';
  text += name;
  text += ".vorlen-memory-";
  text += std::to_string(process_id);
  text += '-';
  text += std::to_string(number);
  text += ".tmp";
  return std::filesystem::path(std::move(text));
}

std::filesystem::path sidecar_path(const std::filesystem::path& temporary, std::string_view suffix) {
  // This is a plain byte append: "x.tmp" with "-wal" gives "x.tmp-wal".
  return std::filesystem::path(temporary.native() + std::string(suffix));
}

TemporaryFiles temporary_files(const std::filesystem::path& temporary_database) {
  // The fields are filled in the order database, journal, write-ahead log, shared memory.
  return TemporaryFiles{temporary_database, sidecar_path(temporary_database, kJournalSuffix),
                        sidecar_path(temporary_database, kWriteAheadLogSuffix),
                        sidecar_path(temporary_database, kSharedMemorySuffix)};
}

}  // namespace vorlen::memory::engine::publication
