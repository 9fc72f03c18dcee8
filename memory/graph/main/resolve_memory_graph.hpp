// Link resolution and task dependencies over a loaded corpus.
#pragma once

#include "memory/corpus/models.hpp"
#include "memory/graph/models.hpp"

namespace vorlen::memory::graph {

// One resolved link per authored link, the dependency edges and every graph
// diagnostic, sorted. Pure; runs on the calling thread; copies what it keeps.
MemoryGraph resolve_memory_graph(const corpus::MemoryCorpus& corpus);

}  // namespace vorlen::memory::graph
