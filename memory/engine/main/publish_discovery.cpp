// Publishing a discovery as the index at a path: built beside it under a unique name, then renamed over it.
#include "memory/engine/main/publish_discovery.hpp"

#include <unistd.h>

#include "memory/engine/helpers/publication/cleanup.hpp"
#include "memory/engine/helpers/publication/temporary_names.hpp"
#include "memory/engine/main/build.hpp"
#include "support/interruption.hpp"

namespace vorlen::memory::engine {

support::Result<PublicationResult, MemoryIndexError> publish_discovery(source::DiscoveryResult discovery,
                                                                       const std::filesystem::path& database_path,
                                                                       bool rollback_invalid) {
  return publish_discovery(std::move(discovery), database_path, rollback_invalid,
                           publication::system_file_operations());
}

support::Result<PublicationResult, MemoryIndexError> publish_discovery(source::DiscoveryResult discovery,
                                                                       const std::filesystem::path& database_path,
                                                                       bool rollback_invalid,
                                                                       const publication::FileOperations& files) {
  using support::err;
  const auto name = publication::database_file_name(database_path.native());
  if (!name) return err(MemoryIndexError(memory_index_error::MissingFileName{database_path}));
  // Work asked to stop (its discovery may be cut short) creates nothing.
  if (support::interruption::stop_requested()) {
    return err(sqlite_error(context::open_temporary_memory_index, sqlite::interrupted_error()));
  }

  const std::filesystem::path directory = publication::database_directory(database_path.native());
  if (const int failure = publication::create_directories(files, directory); failure != 0) {
    return err(io_error(context::create_database_directory, directory, OsError{failure}));
  }

  const publication::TemporaryFiles temporary = publication::temporary_files(publication::temporary_database_path(
      directory, *name, static_cast<std::int64_t>(::getpid()), publication::next_temporary_number()));

  auto built = build(std::move(discovery), temporary.database, rollback_invalid);
  if (!built) return err(publication::cleanup_files(std::move(built).error(), temporary, files));
  PublicationResult result = std::move(built).value();

  if (!result.committed) {
    // The target is never touched on this road, and the sidecars are left alone.
    if (const int failure = files.remove_file(temporary.database); failure != 0 && !publication::names_no_file(failure)) {
      return err(io_error(context::remove_invalid_memory_index, temporary.database, OsError{failure}));
    }
    return result;
  }

  for (const std::filesystem::path* sidecar :
       {&temporary.journal, &temporary.write_ahead_log, &temporary.shared_memory}) {
    if (const int failure = files.remove_file(*sidecar); failure != 0 && !publication::names_no_file(failure)) {
      return err(publication::cleanup_files(
          io_error(context::remove_temporary_sqlite_sidecar, *sidecar, OsError{failure}), temporary, files));
    }
  }

  std::filesystem::path absolute;
  if (const int failure = publication::absolute_path(files, temporary.database, absolute); failure != 0) {
    // The temporary database stays behind on this road.
    return err(io_error(context::prepare_atomic_publication, temporary.database, OsError{failure}));
  }

  // Durable before it becomes visible: the build itself writes without syncing.
  if (const int failure = files.flush_file(absolute); failure != 0) {
    return err(publication::cleanup_files(io_error(context::publish_memory_index, temporary.database, OsError{failure}),
                                          temporary, files));
  }

  // Work asked to stop leaves the old index as it was.
  if (support::interruption::stop_requested()) {
    return err(publication::cleanup_files(sqlite_error(context::publish_memory_index, sqlite::interrupted_error()),
                                          temporary, files));
  }

  if (const int failure = files.rename(absolute, database_path); failure != 0) {
    MemoryIndexError error = publication::cleanup_files(
        io_error(context::publish_memory_index, database_path, OsError{failure}), temporary, files);
    (void)files.remove_file(temporary.database);
    return err(std::move(error));
  }

  // Best effort: the rename is done and the new index is in place either way.
  (void)files.flush_directory(directory);
  return result;
}

}  // namespace vorlen::memory::engine
