// Task dependencies: one edge per depends-on link of a task, self-dependencies and cycles.
#pragma once

#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/graph/helpers/document_targets.hpp"
#include "memory/graph/models.hpp"

namespace vorlen::memory::graph::dependencies {

struct Analysis {
  std::vector<DependencyEdge> edges;         // by source identity, then link ordinal
  std::vector<GraphDiagnostic> diagnostics;  // self-dependencies in link order, then cycles
};

// The documents are looked up in the table of the corpus the links were resolved in.
Analysis analyze(const std::vector<ResolvedLink>& links, const document_targets::DocumentTable& documents);

}  // namespace vorlen::memory::graph::dependencies
