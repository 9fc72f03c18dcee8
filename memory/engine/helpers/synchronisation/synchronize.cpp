// Bringing a published index in step with a discovery of the tree, rebuilding only when they differ.
#include "memory/engine/helpers/synchronisation/synchronize.hpp"

#include <utility>

#include "memory/engine/helpers/publication/duplicate_identities.hpp"
#include "memory/engine/helpers/synchronisation/source_facts.hpp"
#include "memory/engine/helpers/synchronisation/stored_index.hpp"
#include "memory/engine/main/publish_discovery.hpp"

namespace vorlen::memory::engine::synchronisation {

// Forwards to the three-argument overload with the process's real file operations.
support::Result<SyncSummary, MemoryIndexError> sync(source::DiscoveryResult discovery,
                                                    const std::filesystem::path& database_path) {
  return sync(std::move(discovery), database_path, publication::system_file_operations());
}

support::Result<SyncSummary, MemoryIndexError> sync(source::DiscoveryResult discovery,
                                                    const std::filesystem::path& database_path,
                                                    const publication::FileOperations& files) {
  // Read and closed before anything is published, so the publication never
  // competes with this reader.
  const Inspection inspection = inspect(database_path);

  // Trimmed to one document per identity before comparing, matching what the build keeps, so a
  // collision that persists between runs does not show up as a difference.
  duplicates::keep_one_document_per_identity(discovery);
  // Compared against when the inspection found no stored index; being static, the reference taken
  // below outlives this statement.
  static const StoredIndex kNothingStored;
  const StoredIndex& stored = inspection.stored ? *inspection.stored : kNothingStored;
  // Documents and skill files are classified against their own stored lists and the counts summed,
  // so one difference of either kind makes differences() non-zero.
  Classification counts = classify(document_facts(discovery.documents), stored.documents, false);
  counts += classify(skill_file_facts(discovery.skill_files), stored.skill_files, true);

  SyncSummary summary;
  summary.added = counts.added;
  summary.changed = counts.changed;
  summary.moved = counts.moved;
  summary.removed = counts.removed;
  summary.unchanged = counts.unchanged;

  // Skipping is allowed only when the stored index is fresh and nothing differs; the counts then
  // come from the stored index rather than from a build.
  if (inspection.fresh && counts.differences() == 0) {
    summary.documents = static_cast<std::uint64_t>(stored.document_count);
    summary.sections = static_cast<std::uint64_t>(stored.section_count);
    summary.links = static_cast<std::uint64_t>(stored.link_count);
    return summary;
  }

  // The false turns off rolling back on diagnostics, so a tree with diagnostics is still
  // published; on failure the old index stays in place.
  auto published = publish_discovery(std::move(discovery), database_path, false, files);
  if (!published) return support::err(std::move(published).error());
  summary.rebuilt = true;
  // False when the rebuild was forced only by a stale index while every source matched.
  summary.sources_changed = counts.differences() != 0;
  summary.documents = published->summary.documents;
  summary.sections = published->summary.sections;
  summary.links = published->summary.links;
  return summary;
}

}  // namespace vorlen::memory::engine::synchronisation
