// Link resolution: external links pass, document targets through the cascade, fragments through the heading passes.
#include "memory/graph/helpers/link_resolution.hpp"

#include <memory>
#include <string>

#include "memory/graph/helpers/heading_targets.hpp"

namespace vorlen::memory::graph::link_resolution {

ResolvedLink resolved_link(const corpus::CorpusDocument& source, const markdown::MarkdownLink& link,
                           ResolutionStatus status, std::optional<DocumentIdentity> resolved_identity,
                           std::optional<std::uint64_t> section_ordinal) {
  ResolvedLink out;
  out.document_identity = source.discovered.identity;
  out.ordinal = link.ordinal;
  out.target = link.target;
  out.heading_fragment = link.heading_fragment;
  out.resolved_document_identity = std::move(resolved_identity);
  out.resolved_section_ordinal = section_ordinal;
  out.resolution_status = status;
  out.relationship_kind = link.relationship_kind;
  return out;
}

GraphDiagnostic document_diagnostic(const corpus::CorpusDocument& source, const markdown::MarkdownLink& link,
                                    GraphDiagnosticKind kind, std::vector<DocumentIdentity> candidates) {
  return GraphDiagnostic{source.discovered.identity,
                         link.ordinal,
                         kind,
                         link.target,
                         link.heading_fragment,
                         std::move(candidates),
                         {},
                         std::string(graph_diagnostic_message(kind))};
}

GraphDiagnostic heading_diagnostic(const corpus::CorpusDocument& source, const markdown::MarkdownLink& link,
                                   const corpus::CorpusDocument& target, GraphDiagnosticKind kind,
                                   std::vector<std::optional<std::uint64_t>> candidate_sections) {
  GraphDiagnostic out = document_diagnostic(source, link, kind, {target.discovered.identity});
  out.candidate_sections = std::move(candidate_sections);
  return out;
}

Resolution resolve(const corpus::MemoryCorpus& corpus, const document_targets::DocumentTable& documents) {
  Resolution out;
  // Heading tables are built on the first fragment aimed at a document.
  std::vector<std::unique_ptr<heading_targets::HeadingTable>> heading_tables(corpus.documents.size());
  const auto headings_of = [&](const corpus::CorpusDocument& target) -> const heading_targets::HeadingTable& {
    auto& table = heading_tables[static_cast<std::size_t>(&target - corpus.documents.data())];
    if (!table) table = std::make_unique<heading_targets::HeadingTable>(*target.parsed);
    return *table;
  };

  for (const corpus::CorpusDocument& source : corpus.documents) {
    if (!source.parsed) continue;
    for (const markdown::MarkdownLink& link : source.parsed->links) {
      if (link.syntax_kind == markdown::LinkSyntaxKind::ExternalUrl) {
        out.links.push_back(resolved_link(source, link, ResolutionStatus::External, std::nullopt, std::nullopt));
        continue;
      }
      document_targets::Targets targets;
      if (link.target.empty() && link.heading_fragment) {
        targets.candidates.push_back(&source);
      } else {
        targets = documents.resolve(source, link.target);
      }
      if (targets.candidates.empty() || targets.escapes) {
        out.links.push_back(resolved_link(source, link, ResolutionStatus::Unresolved, std::nullopt, std::nullopt));
        out.diagnostics.push_back(document_diagnostic(source, link, GraphDiagnosticKind::UnresolvedDocumentTarget, {}));
        continue;
      }
      if (targets.candidates.size() > 1) {
        out.links.push_back(resolved_link(source, link, ResolutionStatus::Ambiguous, std::nullopt, std::nullopt));
        out.diagnostics.push_back(document_diagnostic(source, link, GraphDiagnosticKind::AmbiguousDocumentTarget,
                                                      document_targets::identities(targets.candidates)));
        continue;
      }
      const corpus::CorpusDocument& target = *targets.candidates.front();
      const DocumentIdentity& identity = target.discovered.identity;
      if (!link.heading_fragment) {
        out.links.push_back(resolved_link(source, link, ResolutionStatus::Resolved, identity, std::nullopt));
        continue;
      }
      const std::string& fragment = *link.heading_fragment;
      const auto unresolved_heading = [&] {
        out.links.push_back(resolved_link(source, link, ResolutionStatus::Unresolved, identity, std::nullopt));
        out.diagnostics.push_back(
            heading_diagnostic(source, link, target, GraphDiagnosticKind::UnresolvedHeadingTarget, {}));
      };
      if (!target.parsed || (!fragment.empty() && fragment.front() == '^')) {
        unresolved_heading();
        continue;
      }
      const heading_targets::HeadingTable& table = headings_of(target);
      const auto matches = table.resolve(fragment);
      if (matches.empty()) {
        unresolved_heading();
      } else if (matches.size() == 1) {
        out.links.push_back(resolved_link(source, link, ResolutionStatus::Resolved, identity,
                                          table.section_of(table.heading(matches.front()).ordinal)));
      } else {
        std::vector<std::optional<std::uint64_t>> sections;
        sections.reserve(matches.size());
        for (const std::uint32_t index : matches) sections.push_back(table.section_of(table.heading(index).ordinal));
        out.links.push_back(resolved_link(source, link, ResolutionStatus::Ambiguous, identity, std::nullopt));
        out.diagnostics.push_back(heading_diagnostic(source, link, target, GraphDiagnosticKind::AmbiguousHeadingTarget,
                                                     std::move(sections)));
      }
    }
  }
  return out;
}

}  // namespace vorlen::memory::graph::link_resolution
