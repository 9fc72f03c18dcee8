// A direct transcription of link resolution and dependency analysis, with scans and pairwise reachability, to compare with.
#pragma once

#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/graph/models.hpp"

namespace vorlen::memory::graph::literal {

// What resolve_memory_graph must give, computed the slow, obvious way.
MemoryGraph resolve_memory_graph(const corpus::MemoryCorpus& corpus);

// Groups found by testing mutual reachability for every pair of keys.
std::vector<std::vector<DocumentIdentity>> components(const DependencyGraph& graph);

}  // namespace vorlen::memory::graph::literal
