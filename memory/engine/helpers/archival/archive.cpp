// Archival: plan, check, move with rollback, then bring the index up to date.
#include "memory/engine/helpers/archival/archive.hpp"

#include <utility>

#include "memory/engine/helpers/synchronisation/synchronize.hpp"
#include "memory/source/main/collect_memory_sources.hpp"
#include "support/interruption.hpp"

namespace vorlen::memory::engine::archive {
namespace {

// Invalid discovery blocks planning outright. An explicit request beats age-based planning, and
// confirmed is passed only to the request path.
Result<std::vector<PlannedMove>> plan(const std::filesystem::path& repository_root,
                                      const source::DiscoveryResult& discovery,
                                      std::span<const std::filesystem::path> requested_paths,
                                      std::uint64_t archive_after_days, bool confirmed,
                                      const ArchiveOperations& operations) {
  if (!discovery.diagnostics.empty()) {
    const source::DiscoveryDiagnostic& first = discovery.diagnostics.front();
    // Only the first diagnostic in discovery order is reported, even when there are several.
    return support::err(archive_error("cannot plan while " + first.path + " is invalid: " + first.message));
  }
  if (!requested_paths.empty()) {
    return plan_by_request(repository_root, discovery.documents, requested_paths, confirmed);
  }
  // A value of 0 days turns age-based archival off. The empty plan makes archive() return an empty
  // result without syncing the index.
  if (archive_after_days == 0 || discovery.documents.empty()) return std::vector<PlannedMove>{};
  // The current time comes from operations, the same injected object that checks existence and
  // performs the moves.
  return plan_by_age(repository_root, discovery.documents, archive_after_days, operations.now());
}

// Nothing is moved unless every source is still there and no destination is.
Result<support::Unit> check(std::span<const PlannedMove> moves, const ArchiveOperations& operations) {
  // Every move is checked before any is made. The check stops at the first missing source or
  // existing destination and names its relative path.
  for (const PlannedMove& move : moves) {
    if (!operations.exists(move.source)) {
      return support::err(archive_error("source no longer exists: " + move.source_relative));
    }
    if (operations.exists(move.destination)) {
      return support::err(archive_error("archive destination already exists: " + move.destination_relative));
    }
  }
  return support::Unit{};
}

// The failure of one step of a move, after moving back what was moved.
MemoryIndexError failed_move(const std::filesystem::path& repository_root, const PlannedMove& move,
                             std::span<const PlannedMove> completed, ContextPhrase context,
                             const std::filesystem::path& path, int failure, const ArchiveOperations& operations) {
  // The moves already made are undone before the error is built. If that undo fails, the result is
  // an Archive error carrying both texts; otherwise it is an Io error with the given phrase and
  // path.
  if (auto rollback = rollback_moves(repository_root, completed, operations)) {
    return archive_error("move " + move.source_relative + " failed: " + os_error_text(OsError{failure}) +
                         "; rollback also failed: " + *rollback);
  }
  return io_error(context, path, OsError{failure});
}

// One move: the archive directories it needs, then the rename, both reached
// from the root.
int move_one(const std::filesystem::path& repository_root, const PlannedMove& move,
             const ArchiveOperations& operations, bool& directory_failed) {
  const std::filesystem::path destination = move.destination_relative;
  // A nonzero return is an errno value. It fails the move before any rename is tried and marks the
  // directory step as the one that failed.
  if (const int failure = operations.create_directories(repository_root, destination.parent_path()); failure != 0) {
    directory_failed = true;
    return failure;
  }
  // This is reset on each call so the caller can pick the right context phrase after the rename
  // step.
  directory_failed = false;
  // The rename does not replace an existing destination and returns 0 on success, like
  // create_directories.
  return operations.rename_no_replace(repository_root, move.source_relative, destination);
}

}  // namespace

std::optional<std::string> rollback_moves(const std::filesystem::path& repository_root,
                                          std::span<const PlannedMove> completed, const ArchiveOperations& operations) {
  // Moves are undone newest first. The source's parent is recreated before each rename back, and
  // the loop stops at the first failure, leaving older moves in the archive.
  for (auto move = completed.rbegin(); move != completed.rend(); ++move) {
    const std::filesystem::path source = move->source_relative;
    int failure = operations.create_directories(repository_root, source.parent_path());
    if (failure == 0) failure = operations.rename_no_replace(repository_root, move->destination_relative, source);
    if (failure != 0) return os_error_text(OsError{failure});
  }
  return std::nullopt;
}

Result<MemoryArchiveResult> archive(const std::filesystem::path& repository_root,
                                    const std::filesystem::path& database_path,
                                    std::span<const std::filesystem::path> requested_paths,
                                    std::uint64_t archive_after_days, bool confirmed,
                                    const ArchiveOperations& operations) {
  auto planned = plan(repository_root, source::collect_memory_sources(repository_root), requested_paths,
                      archive_after_days, confirmed, operations);
  if (!planned) return support::err(std::move(planned).error());
  const std::vector<PlannedMove>& moves = *planned;
  MemoryArchiveResult result;
  // With no planned moves, nothing is checked, moved or synced, and the result stays empty.
  if (moves.empty()) return result;
  if (auto checked = check(moves, operations); !checked) return support::err(std::move(checked).error());

  // Only successful moves are recorded, so each rollback undoes exactly what has moved so far.
  std::vector<PlannedMove> completed;
  completed.reserve(moves.size());
  for (const PlannedMove& move : moves) {
    // A stop asked for between moves puts back what moved; none is asked for
    // after the last move, since the sync that follows stops on its own.
    if (support::interruption::stop_requested()) {
      if (auto rollback = rollback_moves(repository_root, completed, operations)) {
        return support::err(archive_error("interrupted; source rollback also failed: " + *rollback));
      }
      return support::err(archive_error("interrupted"));
    }
    bool directory_failed = false;
    // directory_failed tells the two steps apart, so the error names the directory or the source,
    // whichever failed.
    if (const int failure = move_one(repository_root, move, operations, directory_failed); failure != 0) {
      return support::err(directory_failed
                              ? failed_move(repository_root, move, completed, context::create_archive_directory,
                                            move.destination.parent_path(), failure, operations)
                              : failed_move(repository_root, move, completed, context::archive_memory_source,
                                            move.source, failure, operations));
    }
    completed.push_back(move);
  }

  // Sources are collected again after the moves, so the index is rebuilt from the files' new
  // locations.
  auto synced = synchronisation::sync(source::collect_memory_sources(repository_root), database_path);
  if (!synced) {
    MemoryIndexError error = std::move(synced).error();
    // When the sync fails the sources go back. A failed rollback folds the sync error's display
    // text into an Archive error, so the original alternative is lost.
    if (auto rollback = rollback_moves(repository_root, completed, operations)) {
      return support::err(archive_error(error.display() + "; source rollback also failed: " + *rollback));
    }
    return support::err(std::move(error));
  }
  result.moves.reserve(moves.size());
  // Moves are reported in plan order, as relative source and destination pairs.
  for (const PlannedMove& move : moves) result.moves.push_back({move.source_relative, move.destination_relative});
  result.sync = std::move(synced).value();
  return result;
}

}  // namespace vorlen::memory::engine::archive
