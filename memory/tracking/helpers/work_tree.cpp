// Opening a work tree for classification and placing paths in it.
#include "memory/tracking/helpers/work_tree.hpp"

#include <cstdlib>
#include <system_error>

#include "memory/tracking/helpers/home_paths.hpp"
#include "memory/tracking/messages.hpp"

namespace vorlen::memory::tracking {
namespace {

// The components of `path` below `base`, joined with "/"; both are canonical.
std::optional<std::string> relative_below(const std::filesystem::path& base, const std::filesystem::path& path) {
  // Walks both paths component by component. Every non-empty component of `base` must equal the
  // next component of `path`. For example, base "/w/repo" and path "/w/repo/notes/a.md" leave
  // "notes" and "a.md", which are joined as "notes/a.md", while path "/w/other" fails at "other".
  // A path equal to `base` gives an empty string, not nothing.
  auto b = base.begin();
  auto p = path.begin();
  for (; b != base.end(); ++b) {
    if (b->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *b) return std::nullopt;
    ++p;
  }
  std::string relative;
  // Empty components of `path` are skipped too, so a trailing separator adds no "/" at the end of
  // the result.
  for (; p != path.end(); ++p) {
    if (p->empty()) continue;
    if (!relative.empty()) relative += '/';
    relative += p->string();
  }
  return relative;
}

// Accepts only a non-empty path whose "/"-separated parts are all non-empty, none being "." or
// ".." and none holding a NUL. So "notes/a.md" passes, while "", "/a", "a//b", "a/" and "a/../b"
// all fail on an empty or dotted part.
bool plain_relative(std::string_view path) {
  if (path.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    // When no slash remains, npos as the length takes the rest of the string as the last part.
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

support::Result<std::optional<std::filesystem::path>, std::string> global_excludes_file(
    const git_config* config, const std::filesystem::path& work_tree) {
  using Found = std::optional<std::filesystem::path>;
  // A failure to read the setting fails the whole lookup, rather than falling back to a default.
  auto configured = read_config_text(config, "core.excludesFile");
  if (!configured) return support::err(std::move(configured).error());
  if (const auto& value = configured.value()) {
    // A set but empty value names no file, and does not fall back to the XDG or HOME default
    // below.
    if (value->empty()) return Found();
    // A leading "~" is handed to expand_home, whose failure ends the lookup; any other relative
    // value is joined under the canonical work tree.
    if (value->front() == '~') {
      auto expanded = expand_home(*value);
      if (!expanded) return support::err(std::move(expanded).error());
      return Found(std::move(expanded).value());
    }
    const std::filesystem::path path(*value);
    // Git reads it from the top of the work tree.
    return Found(path.is_absolute() ? path : work_tree / path);
  }
  // Reached only when the setting is absent. XDG_CONFIG_HOME wins when set and non-empty; HOME is
  // only checked for presence.
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home != nullptr && *config_home != '\0') return Found(std::filesystem::path(config_home) / "git/ignore");
  const char* home = std::getenv("HOME");
  if (home != nullptr) return Found(std::filesystem::path(home) / ".config/git/ignore");
  return Found();
}

// The order matters: the Git directory's files are checked before libgit2 opens it, and a bare
// repository is refused before any index or exclude reading.
support::Result<GitWorkTree, std::string> GitWorkTree::open(const std::filesystem::path& repository_root) {
  // State lives on the heap so its address stays fixed when GitWorkTree is moved out at the end.
  // The missing_gitignore callback captures that address as `shared`.
  auto state = std::make_unique<State>();
  auto git_directory = discover_git_directory(repository_root);
  if (!git_directory) return support::err(std::move(git_directory).error());
  if (auto checked = check_repository_files(git_directory.value()); !checked) {
    return support::err(std::move(checked).error());
  }
  auto repository = open_repository(git_directory.value());
  if (!repository) return support::err(std::move(repository).error());
  state->repository = std::move(repository).value();
  git_repository* repo = state->repository.get();

  const char* work_tree = git_repository_workdir(repo);
  // A missing workdir and a bare repository both fail with the same kNoWorkTree text.
  if (work_tree == nullptr || git_repository_is_bare(repo)) {
    return support::err(std::string(messages::kNoWorkTree));
  }
  std::error_code error;
  state->work_tree = std::filesystem::canonical(work_tree, error);
  // The failure names the work tree as libgit2 reported it, before canonicalization.
  if (error) return support::err(std::string(work_tree) + ": " + error.message());
  // The common directory is only normalized lexically, not resolved. classify compares the
  // info/exclude source in this same lexical form.
  state->common_dir = std::filesystem::path(git_repository_commondir(repo)).lexically_normal();

  // Paths are placed by their canonical forms, so a relative or linked root
  // classifies like its target.
  const std::filesystem::path root = std::filesystem::canonical(repository_root, error);
  // If the root cannot be canonicalized or lies outside the work tree, root_prefix stays empty.
  // work_tree_path then gives nothing, so every path classifies as Unavailable. A root equal to
  // the work tree gives "".
  if (!error) state->root_prefix = relative_below(state->work_tree, root);

  auto config = config_snapshot(repo);
  if (!config) return support::err(std::move(config).error());
  // The same ignore_case value is passed to both the index and the exclude stack, so lookups and
  // pattern matching fold case alike.
  auto ignore_case = read_ignore_case(config->get());
  if (!ignore_case) return support::err(std::move(ignore_case).error());
  auto global = global_excludes_file(config->get(), state->work_tree);
  if (!global) return support::err(std::move(global).error());

  auto index = IndexPaths::load(repo, ignore_case.value());
  if (!index) return support::err(std::move(index).error());
  state->index.emplace(std::move(index).value());

  // Blob reads for indexed ".gitignore" files are first checked against the files under the common
  // directory's "objects".
  state->objects.emplace(state->common_dir / "objects");
  State* shared = state.get();
  ExcludeStackSources sources;
  sources.work_tree = state->work_tree;
  sources.info_exclude = state->common_dir / "info" / "exclude";
  sources.global_excludes = std::move(global).value();
  sources.ignore_case = ignore_case.value();
  // Supplies the text of a ".gitignore" from the index. It gives nothing when the index holds no
  // blob for the path. A before_lookup failure also sets `unreadable`, after which classify
  // answers Unavailable for everything.
  sources.missing_gitignore = [shared](std::string_view relative_path)
      -> support::Result<std::optional<std::string>, std::string> {
    const auto id = shared->index->file_blob(relative_path);
    if (!id) return std::optional<std::string>();
    if (auto checked = shared->objects->before_lookup(*id); !checked) {
      shared->unreadable = true;
      return support::err(std::move(checked).error());
    }
    git_blob* raw = nullptr;
    // A libgit2 lookup failure names the indexed path and libgit2's last error.
    if (git_blob_lookup(&raw, shared->repository.get(), &*id) != 0) {
      return support::err(std::string(messages::kCannotReadIndexedGitignore) + std::string(relative_path) + ": " +
                          last_git_error());
    }
    // BlobPtr releases the blob when it goes out of scope, so its bytes are copied into the string
    // first. The raw size keeps any NUL bytes in the text.
    const BlobPtr blob(raw);
    const auto* bytes = static_cast<const char*>(git_blob_rawcontent(blob.get()));
    return std::optional<std::string>(std::string(bytes, static_cast<std::size_t>(git_blob_rawsize(blob.get()))));
  };
  auto excludes = ExcludeStack::build(std::move(sources));
  if (!excludes) return support::err(std::move(excludes).error());
  state->excludes.emplace(std::move(excludes).value());
  return GitWorkTree(std::move(state));
}

// The prefix and path are joined with "/". For example, root_prefix "sub" and "notes/a.md" give
// "sub/notes/a.md", while an empty prefix returns the path unchanged.
std::optional<std::string> GitWorkTree::work_tree_path(std::string_view repository_relative_path) const {
  if (!state_->root_prefix || !plain_relative(repository_relative_path)) return std::nullopt;
  if (state_->root_prefix->empty()) return std::string(repository_relative_path);
  return *state_->root_prefix + "/" + std::string(repository_relative_path);
}

GitTracking GitWorkTree::classify(std::string_view repository_relative_path) {
  // An earlier blob-read failure poisons every later path, not just the one that hit it.
  if (state_->unreadable) return GitTracking::Unavailable;
  const auto path = work_tree_path(repository_relative_path);
  if (!path) return GitTracking::Unavailable;
  // Index membership is checked before any exclude pattern, so a tracked file that a pattern also
  // matches stays Tracked.
  if (state_->index->contains(*path)) return GitTracking::Tracked;
  auto decided = state_->excludes->deciding_pattern(*path);
  // A failure to decide makes only this path Unavailable.
  if (!decided) return GitTracking::Unavailable;
  const auto& match = decided.value();
  if (!match || match->negated) return GitTracking::Untracked;
  // The class follows the deciding pattern's file. The common directory's info/exclude gives
  // IgnoredLocal. Any file named ".gitignore" under the work tree gives IgnoredRepository.
  // Everything else, such as the core.excludesFile target, gives IgnoredGlobal.
  const std::filesystem::path source = match->source_file.lexically_normal();
  if (source == (state_->common_dir / "info" / "exclude").lexically_normal()) return GitTracking::IgnoredLocal;
  if (source.filename() == ".gitignore" && relative_below(state_->work_tree, source)) {
    return GitTracking::IgnoredRepository;
  }
  return GitTracking::IgnoredGlobal;
}

}  // namespace vorlen::memory::tracking
