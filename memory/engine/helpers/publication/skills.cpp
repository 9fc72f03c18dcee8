// Skill-file rows: every support file of a skill bundle.
#include "memory/engine/helpers/publication/skills.hpp"

#include "memory/engine/helpers/publication/values.hpp"

namespace vorlen::memory::engine::skills {

support::Result<std::uint64_t, MemoryIndexError> insert(sqlite::Connection& connection,
                                                        const corpus::MemoryCorpus& corpus) {
  // An empty list returns 0 without preparing the statement.
  if (corpus.skill_files.empty()) return std::uint64_t{0};
  auto cached = connection.cached(kInsertSkillFile);
  if (!cached) return support::err(sqlite_error(context::prepare_skill_file_insertion, std::move(cached).error()));
  sqlite::Statement& statement = cached->get();

  for (const source::DiscoveredSkillFile& file : corpus.skill_files) {
    // The last two columns hold the archived flag and its negation. The times pass through
    // values::unix_nanoseconds before binding.
    auto ran = statement.run_with(file.skill_identity, file.repository_relative_path,
                                    values::path_text(file.filesystem_path), file.bundle_relative_path,
                                    file.content_sha256, file.byte_size, values::unix_nanoseconds(file.modified_at_ns),
                                    values::unix_nanoseconds(file.changed_at_ns),
                                    source::git_tracking_text(file.git_tracking), file.archived, !file.archived);
    // The first failed row ends the insertion.
    if (!ran) return support::err(sqlite_error(context::insert_skill_file, std::move(ran).error()));
  }
  // Reaching this line means every row ran, so the count equals the list length.
  return static_cast<std::uint64_t>(corpus.skill_files.size());
}

}  // namespace vorlen::memory::engine::skills
