// Directed cycles among task dependencies: strongly connected groups and reachability.
#pragma once

#include <vector>

#include "memory/graph/models.hpp"

namespace vorlen::memory::graph::cycles {

// Every group of two or more tasks that reach each other, members ascending,
// groups in the order of their smallest member. A task that depends only on
// itself is no cycle.
std::vector<std::vector<DocumentIdentity>> components(const DependencyGraph& graph);

// Whether `goal` can be reached from `start` along edges; a task reaches itself.
bool reachable(const DependencyGraph& graph, const DocumentIdentity& start, const DocumentIdentity& goal);

}  // namespace vorlen::memory::graph::cycles
