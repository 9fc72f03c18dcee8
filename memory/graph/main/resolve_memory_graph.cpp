// Link resolution and task dependencies over a loaded corpus.
#include "memory/graph/main/resolve_memory_graph.hpp"

#include <algorithm>

#include "memory/graph/helpers/dependencies.hpp"
#include "memory/graph/helpers/document_targets.hpp"
#include "memory/graph/helpers/link_resolution.hpp"

namespace vorlen::memory::graph {

MemoryGraph resolve_memory_graph(const corpus::MemoryCorpus& corpus) {
  // One table is built and shared by link resolution and dependency analysis. It views `corpus`,
  // which outlives both calls.
  const document_targets::DocumentTable documents(corpus);
  link_resolution::Resolution resolution = link_resolution::resolve(corpus, documents);
  // The analysis reads `resolution.links`, so it must run before they are moved into `graph`.
  dependencies::Analysis analysis = dependencies::analyze(resolution.links, documents);

  MemoryGraph graph;
  graph.links = std::move(resolution.links);
  graph.dependencies = std::move(analysis.edges);
  graph.diagnostics = std::move(resolution.diagnostics);
  graph.diagnostics.insert(graph.diagnostics.end(), std::make_move_iterator(analysis.diagnostics.begin()),
                           std::make_move_iterator(analysis.diagnostics.end()));
  // Link and dependency diagnostics are ordered together by every field. The stable sort keeps
  // identical records in the order they were created.
  std::stable_sort(graph.diagnostics.begin(), graph.diagnostics.end());
  return graph;
}

}  // namespace vorlen::memory::graph
