// query_memory_graph: walk the link graph of a published index from the documents a selector matches.
#pragma once

#include <filesystem>

#include "memory/engine/errors.hpp"
#include "memory/engine/models/memory_graph_request.hpp"
#include "memory/engine/models/memory_graph_result.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine {

support::Result<MemoryGraphResult, MemoryIndexError> query_memory_graph(const std::filesystem::path& database_path,
                                                                        const MemoryGraphRequest& request);

}  // namespace vorlen::memory::engine
