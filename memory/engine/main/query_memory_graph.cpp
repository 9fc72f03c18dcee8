// query_memory_graph: walk the link graph of a published index from the documents a selector matches.
#include "memory/engine/main/query_memory_graph.hpp"

#include "memory/engine/helpers/querying/graphs.hpp"

namespace vorlen::memory::engine {

support::Result<MemoryGraphResult, MemoryIndexError> query_memory_graph(const std::filesystem::path& database_path,
                                                                        const MemoryGraphRequest& request) {
  return graphs::run(database_path, request);
}

}  // namespace vorlen::memory::engine
