// Loading the index once into a hash of its paths.
#include "memory/tracking/helpers/index_paths.hpp"

#include "memory/tracking/helpers/git_files.hpp"
#include "memory/tracking/helpers/libgit2.hpp"

namespace vorlen::memory::tracking {
namespace {

// Only A-Z are lowered, by adding 32; other bytes, UTF-8 included, pass unchanged, so under
// ignore_case "README" and "readme" share one key.
std::string ascii_folded(std::string_view path) {
  std::string folded(path);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return folded;
}

bool is_regular_mode(std::uint32_t mode) { return mode == GIT_FILEMODE_BLOB || mode == GIT_FILEMODE_BLOB_EXECUTABLE; }

}  // namespace

support::Result<IndexPaths, std::string> IndexPaths::load(git_repository* repository, bool ignore_case) {
  // The index file is checked before libgit2 opens it, so a non-regular index fails here and is
  // never read.
  if (auto checked = check_git_file(std::filesystem::path(git_repository_path(repository)) / "index"); !checked) {
    return support::err(std::move(checked).error());
  }
  // libgit2 refuses sparse and split indexes, and then nothing is classified.
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repository) != 0) return support::err(last_git_error());
  const IndexPtr index(raw);
  IndexPaths paths;
  paths.ignore_case_ = ignore_case;
  const std::size_t count = git_index_entrycount(index.get());
  paths.entries_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(index.get(), i);
    if (entry == nullptr || entry->path == nullptr) continue;
    const std::string_view path(entry->path);
    const int stage = git_index_entry_stage(entry);
    // A conflicted path has several stage entries under one key, and under ignore_case, paths
    // differing only in case share one. The first entry is kept and replaced only by a lower
    // stage, so stages 1, 2 and 3 keep stage 1, and any stage 0 wins.
    auto [at, inserted] = paths.entries_.try_emplace(paths.key(path), Entry{entry->id, entry->mode, stage});
    if (!inserted && stage < at->second.stage) at->second = Entry{entry->id, entry->mode, stage};
  }
  return paths;
}

std::string IndexPaths::key(std::string_view path) const {
  return ignore_case_ ? ascii_folded(path) : std::string(path);
}

bool IndexPaths::contains(std::string_view path) const { return entries_.count(key(path)) != 0; }

std::optional<git_oid> IndexPaths::file_blob(std::string_view path) const {
  const auto at = entries_.find(key(path));
  // Only plain and executable blob modes yield an id; symbolic links and submodule entries give
  // nothing even though contains() finds them.
  if (at == entries_.end() || !is_regular_mode(at->second.mode)) return std::nullopt;
  return at->second.id;
}

}  // namespace vorlen::memory::tracking
