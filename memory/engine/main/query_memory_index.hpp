// query_memory_index: one bounded, read-only SELECT over a published index.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/engine/models/memory_query_result.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine {

// The caller's SQL sees the index as schema "memory" and runs as a sub-select;
// at most `limit` rows (1 to 1000), 256 columns and about 8 MiB come back. The
// index file is never written.
support::Result<MemoryQueryResult, MemoryIndexError> query_memory_index(const std::filesystem::path& database_path,
                                                                        std::string_view sql, std::uint64_t limit);

}  // namespace vorlen::memory::engine
