// memory_overview: twelve counts of a published memory index.
#pragma once

#include <filesystem>

#include "memory/engine/errors.hpp"
#include "memory/engine/models/memory_overview.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine {

// Active tasks per lifecycle, active notes, decisions and skills, archived
// tasks and other archived documents, all documents and all sections.
support::Result<MemoryOverview, MemoryIndexError> memory_overview(const std::filesystem::path& database_path);

}  // namespace vorlen::memory::engine
