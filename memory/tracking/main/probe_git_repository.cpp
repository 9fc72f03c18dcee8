// The Git side of the dependency probe.
#include "memory/tracking/main/probe_git_repository.hpp"

#include "memory/tracking/helpers/git_files.hpp"
#include "memory/tracking/helpers/libgit2.hpp"

namespace vorlen::memory::tracking {

// Repeats the opening steps of GitWorkTree::open up to reading core.ignoreCase, then stops: no
// work tree, index or excludes are read. The ignore_case value is discarded; only its readability
// decides success.
support::Result<support::Unit, std::string> probe_git_repository(const std::filesystem::path& repository_root) {
  // Declared first, so the session is destroyed after the repository and config handles.
  const Libgit2Session session;
  auto git_directory = discover_git_directory(repository_root);
  if (!git_directory) return support::err(std::move(git_directory).error());
  if (auto checked = check_repository_files(git_directory.value()); !checked) {
    return support::err(std::move(checked).error());
  }
  auto repository = open_repository(git_directory.value());
  if (!repository) return support::err(std::move(repository).error());
  auto config = config_snapshot(repository->get());
  if (!config) return support::err(std::move(config).error());
  auto ignore_case = read_ignore_case(config->get());
  if (!ignore_case) return support::err(std::move(ignore_case).error());
  return support::Unit{};
}

}  // namespace vorlen::memory::tracking
