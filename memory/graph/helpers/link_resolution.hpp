// Resolution of every authored link of the corpus to a document and section, with its diagnostics.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/graph/helpers/document_targets.hpp"
#include "memory/graph/models.hpp"
#include "memory/markdown/models.hpp"

namespace vorlen::memory::graph::link_resolution {

struct Resolution {
  std::vector<ResolvedLink> links;            // corpus order, then link order
  std::vector<GraphDiagnostic> diagnostics;   // in creation order, unsorted
};

Resolution resolve(const corpus::MemoryCorpus& corpus, const document_targets::DocumentTable& documents);

ResolvedLink resolved_link(const corpus::CorpusDocument& source, const markdown::MarkdownLink& link,
                           ResolutionStatus status, std::optional<DocumentIdentity> resolved_identity,
                           std::optional<std::uint64_t> section_ordinal);

GraphDiagnostic document_diagnostic(const corpus::CorpusDocument& source, const markdown::MarkdownLink& link,
                                    GraphDiagnosticKind kind, std::vector<DocumentIdentity> candidates);

GraphDiagnostic heading_diagnostic(const corpus::CorpusDocument& source, const markdown::MarkdownLink& link,
                                   const corpus::CorpusDocument& target, GraphDiagnosticKind kind,
                                   std::vector<std::optional<std::uint64_t>> candidate_sections);

}  // namespace vorlen::memory::graph::link_resolution
