// Archival: plan, check, move with rollback, then bring the index up to date.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/archival/archive_operations.hpp"
#include "memory/engine/helpers/archival/planning.hpp"
#include "memory/engine/models/memory_archive_result.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::archive {

// Requested paths select the request mode, none the age mode. Planning and
// the checks before the first move change nothing; a failed move or a failed
// synchronisation moves back what was moved.
Result<MemoryArchiveResult> archive(const std::filesystem::path& repository_root,
                                    const std::filesystem::path& database_path,
                                    std::span<const std::filesystem::path> requested_paths,
                                    std::uint64_t archive_after_days, bool confirmed,
                                    const ArchiveOperations& operations = system_archive_operations());

// Moves every completed move back, last first, reaching each path from the
// root as the moves did; the first failure ends the walk and gives its system
// error's text. Archive directories stay.
std::optional<std::string> rollback_moves(const std::filesystem::path& repository_root,
                                          std::span<const PlannedMove> completed, const ArchiveOperations& operations);

}  // namespace vorlen::memory::engine::archive
