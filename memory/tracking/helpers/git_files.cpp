// Stat checks of libgit2's own reads: the repository's configuration with its includes, the index, the object store.
#include "memory/tracking/helpers/git_files.hpp"

#include <sys/stat.h>

#include <deque>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "memory/tracking/helpers/config_includes.hpp"
#include "memory/tracking/helpers/home_paths.hpp"
#include "memory/tracking/helpers/libgit2.hpp"
#include "memory/tracking/messages.hpp"
#include "support/files.hpp"

namespace vorlen::memory::tracking {
namespace {

namespace fs = std::filesystem;
using FileIdentity = std::pair<dev_t, ino_t>;

// libgit2 stops following alternates below this depth.
constexpr int kMaxAlternateDepth = 5;

support::Err<std::string> not_regular(const fs::path& path) {
  std::string text(messages::kCannotReadGitFile);
  text += path.string();
  text += messages::kNotRegularFile;
  return support::err(std::move(text));
}

// The file's metadata; nothing when stat fails, for then libgit2 cannot open
// it either.
std::optional<struct stat> stat_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

// The text of a file checked to be regular; nothing when it is absent or
// cannot be read, which libgit2 then reports or skips itself.
support::Result<std::optional<std::string>, std::string> read_checked(const fs::path& path) {
  if (auto checked = check_git_file(path); !checked) return support::err(std::move(checked).error());
  auto text = support::files::read_regular_file(path.c_str());
  if (text) return std::optional<std::string>(std::move(text).value());
  if (text.error().not_regular) return not_regular(path);  // swapped since the stat
  return std::optional<std::string>();
}

// The common Git directory as libgit2 takes it from "commondir": trailing
// blanks dropped, a relative path taken from the Git directory.
fs::path common_directory(const fs::path& git_directory, std::optional<std::string> commondir) {
  if (!commondir) return git_directory;
  std::string& text = *commondir;
  while (!text.empty() && std::string_view(" \t\n\v\f\r").find(text.back()) != std::string_view::npos) text.pop_back();
  return git_directory / text;
}

// Where an include value leads from the file that names it: Git expands "~"
// and takes a relative path from the including file's directory. libgit2
// expands only "~/", so "~user/..." is also looked for where it takes it.
std::vector<fs::path> include_targets(const fs::path& including_file, const std::string& value) {
  const fs::path directory = including_file.parent_path();
  std::vector<fs::path> targets;
  if (value.front() != '~') {
    targets.push_back(directory / value);  // an absolute value replaces the directory
    return targets;
  }
  if (auto home = expand_home(value)) targets.push_back(std::move(home).value());
  if (value.size() < 2 || value[1] != '/') targets.push_back(directory / value);
  return targets;
}

// Checks every file of `pending` and, through their includes, every file they
// lead to; each file is read once however often it is included.
GitFilesChecked check_configuration(std::deque<fs::path> pending) {
  std::set<FileIdentity> seen;
  while (!pending.empty()) {
    const fs::path file = std::move(pending.front());
    pending.pop_front();
    const auto info = stat_of(file);
    if (!info) continue;
    if (!S_ISREG(info->st_mode)) return not_regular(file);
    if (!seen.insert({info->st_dev, info->st_ino}).second) continue;
    auto text = read_checked(file);
    if (!text) return support::err(std::move(text).error());
    if (!text.value()) continue;
    for (const std::string& value : config_include_paths(**text)) {
      for (fs::path& target : include_targets(file, value)) pending.push_back(std::move(target));
    }
  }
  return support::Unit{};
}

// The pack files one object directory's pack backend reads.
GitFilesChecked check_packs(const fs::path& objects_directory) {
  const fs::path pack = objects_directory / "pack";
  const auto info = stat_of(pack);
  if (!info || !S_ISDIR(info->st_mode)) return support::Unit{};
  if (auto checked = check_git_file(pack / "multi-pack-index"); !checked) return checked;
  std::error_code error;
  for (fs::directory_iterator it(pack, error), end; !error && it != end; it.increment(error)) {
    const fs::path& entry = it->path();
    if (entry.extension() != ".idx" && entry.extension() != ".pack") continue;
    if (auto checked = check_git_file(entry); !checked) return checked;
  }
  return support::Unit{};
}

// The alternates one "info/alternates" names, as libgit2 reads them: one per
// line, "#" lines and empty ones skipped, a path starting with "." taken from
// the object directory, and only in the repository's own file.
std::vector<fs::path> alternates_in(const fs::path& objects_directory, std::string_view text, int depth) {
  std::vector<fs::path> alternates;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    alternates.push_back(line.front() == '.' && depth == 0 ? objects_directory / line : fs::path(line));
  }
  return alternates;
}

}  // namespace

GitFilesChecked check_git_file(const fs::path& path) {
  const auto info = stat_of(path);
  if (info && !S_ISREG(info->st_mode)) return not_regular(path);
  return support::Unit{};
}

GitFilesChecked check_repository_files(const fs::path& git_directory) {
  if (auto checked = check_git_file(git_directory / "gitdir"); !checked) return checked;
  auto commondir = read_checked(git_directory / "commondir");
  if (!commondir) return support::err(std::move(commondir).error());
  const fs::path common = common_directory(git_directory, std::move(commondir).value());
  std::deque<fs::path> files = {common / "config", git_directory / "config.worktree"};
  for (fs::path& file : user_and_system_config_files()) files.push_back(std::move(file));
  return check_configuration(std::move(files));
}

GitFilesChecked ObjectStoreFiles::before_lookup(const git_oid& id) {
  if (!directories_) {
    std::vector<fs::path> directories;
    std::set<FileIdentity> seen;
    std::deque<std::pair<fs::path, int>> pending = {{objects_, 0}};
    while (!pending.empty()) {
      auto [directory, depth] = std::move(pending.front());
      pending.pop_front();
      const auto info = stat_of(directory);
      if (!info || !seen.insert({info->st_dev, info->st_ino}).second) continue;
      if (auto checked = check_packs(directory); !checked) return checked;
      directories.push_back(directory);
      if (depth > kMaxAlternateDepth) continue;
      auto alternates = read_checked(directory / "info" / "alternates");
      if (!alternates) return support::err(std::move(alternates).error());
      if (!alternates.value()) continue;
      for (fs::path& alternate : alternates_in(directory, **alternates, depth)) {
        pending.emplace_back(std::move(alternate), depth + 1);
      }
    }
    directories_ = std::move(directories);
  }
  char hex[GIT_OID_HEXSZ + 1] = {};
  git_oid_fmt(hex, &id);
  const std::string_view name(hex, GIT_OID_HEXSZ);
  for (const fs::path& directory : *directories_) {
    if (auto checked = check_git_file(directory / name.substr(0, 2) / name.substr(2)); !checked) return checked;
  }
  return support::Unit{};
}

}  // namespace vorlen::memory::tracking
