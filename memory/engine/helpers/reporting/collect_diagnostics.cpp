// Collecting every finding of discovery, loading and resolution as coded, placed and sorted diagnostics.
#include "memory/engine/helpers/reporting/collect_diagnostics.hpp"

#include <string_view>
#include <unordered_set>

#include "memory/engine/helpers/reporting/diagnostic_codes.hpp"
#include "memory/engine/helpers/reporting/diagnostic_order.hpp"

namespace vorlen::memory::engine::diagnostics {

// A discovery finding carries only its path: line and column stay empty, and since an empty
// optional orders first, it sorts ahead of any placed finding on the same path.
MemoryDiagnostic source_diagnostic(const source::DiscoveryDiagnostic& diagnostic) {
  const Classification classification = discovery_classification(diagnostic.kind);
  return MemoryDiagnostic{classification.code, diagnostic.path, std::nullopt, std::nullopt, diagnostic.message,
                          classification.remediation};
}

MemoryDiagnostic corpus_diagnostic(const corpus::CorpusDiagnostic& diagnostic) {
  const Classification classification = corpus_classification(diagnostic.kind);
  return MemoryDiagnostic{classification.code,  diagnostic.path,    std::uint64_t{1}, std::uint64_t{0},
                          diagnostic.message, classification.remediation};
}

MemoryDiagnostic graph_diagnostic(const graph::GraphDiagnostic& diagnostic, const DocumentLocations& locations) {
  // The graph kind is narrowed to a byte for the table lookup, which panics on any kind past the
  // end of its table.
  const Classification classification = graph_classification(static_cast<std::uint8_t>(diagnostic.kind));
  MemoryDiagnostic out{classification.code, {}, std::nullopt, std::nullopt, diagnostic.message,
                       classification.remediation};
  const auto found = locations.find(diagnostic.document_identity);
  // An identity with no entry, such as one that no corpus document carries, is reported under the
  // identity string itself in place of a path.
  if (found == locations.end()) {
    out.path = diagnostic.document_identity;
    return out;
  }
  out.path = found->second.path;
  // A position is set only when the finding names a link ordinal and that ordinal was recorded for
  // the document; otherwise line and column stay empty.
  if (diagnostic.link_ordinal) {
    const auto line = found->second.link_lines.find(*diagnostic.link_ordinal);
    if (line != found->second.link_lines.end()) {
      out.line = line->second;
      out.column = 0;
    }
  }
  return out;
}

std::pair<source::DocumentIdentity, DocumentLocation> document_locations(const corpus::CorpusDocument& document) {
  DocumentLocation location{document.discovered.repository_relative_path, {}};
  // Without parsed Markdown the map stays empty, so findings on this document get a path but never
  // a line.
  if (document.parsed) {
    for (const markdown::MarkdownLink& link : document.parsed->links) {
      // For a repeated ordinal the last link seen supplies the line.
      location.link_lines.insert_or_assign(link.ordinal, link.source_line);
    }
  }
  return {document.discovered.identity, std::move(location)};
}

std::vector<MemoryDiagnostic> collect(const corpus::MemoryCorpus& corpus, const graph::MemoryGraph& graph) {
  std::vector<MemoryDiagnostic> out;
  // Each input finding yields exactly one output, so this reserve is the final size.
  out.reserve(corpus.discovery_diagnostics.size() + corpus.corpus_diagnostics.size() + graph.diagnostics.size());
  for (const auto& diagnostic : corpus.discovery_diagnostics) out.push_back(source_diagnostic(diagnostic));
  for (const auto& diagnostic : corpus.corpus_diagnostics) out.push_back(corpus_diagnostic(diagnostic));

  // Only the documents a graph finding names are needed.
  std::unordered_set<std::string_view> named;
  // The views point into strings owned by graph.diagnostics, which outlives the set for the whole
  // call.
  for (const auto& diagnostic : graph.diagnostics) named.insert(diagnostic.document_identity);
  DocumentLocations locations;
  for (const corpus::CorpusDocument& document : corpus.documents) {
    if (!named.contains(document.discovered.identity)) continue;
    auto [identity, location] = document_locations(document);
    // A later document of one identity supplies the entry.
    locations.insert_or_assign(std::move(identity), std::move(location));
  }
  // Graph findings come last and read the map just built.
  for (const auto& diagnostic : graph.diagnostics) out.push_back(graph_diagnostic(diagnostic, locations));

  // Sorting last makes the order depend on the keys alone; stability keeps discovery, corpus, then
  // graph order among findings equal in every key.
  sort(out);
  return out;
}

}  // namespace vorlen::memory::engine::diagnostics
