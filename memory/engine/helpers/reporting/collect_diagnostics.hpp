// Collecting every finding of discovery, loading and resolution as coded, placed and sorted diagnostics.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/engine/models/memory_diagnostic.hpp"
#include "memory/graph/models.hpp"

namespace vorlen::memory::engine::diagnostics {

// A document's repository-relative path and, per link ordinal, the link's line.
struct DocumentLocation {
  std::string path;
  std::map<std::uint64_t, std::uint64_t> link_lines;
};

// Keyed by identity, bytewise.
using DocumentLocations = std::map<source::DocumentIdentity, DocumentLocation, std::less<>>;

MemoryDiagnostic source_diagnostic(const source::DiscoveryDiagnostic& diagnostic);
MemoryDiagnostic corpus_diagnostic(const corpus::CorpusDiagnostic& diagnostic);
// At the line of its link (column 0) when both document and link are known;
// at the identity itself when the document is not.
MemoryDiagnostic graph_diagnostic(const graph::GraphDiagnostic& diagnostic, const DocumentLocations& locations);

// One document's entry; a document without parsed Markdown has no link lines.
std::pair<source::DocumentIdentity, DocumentLocation> document_locations(const corpus::CorpusDocument& document);

// Discovery, then corpus, then graph findings, sorted stably. Cannot fail.
std::vector<MemoryDiagnostic> collect(const corpus::MemoryCorpus& corpus, const graph::MemoryGraph& graph);

}  // namespace vorlen::memory::engine::diagnostics
