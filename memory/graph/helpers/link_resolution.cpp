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
  // Heading tables are built on the first fragment aimed at a document with many headings.
  std::vector<std::unique_ptr<heading_targets::HeadingTable>> heading_tables(corpus.documents.size());
  const auto table_of = [&](const corpus::CorpusDocument& target) -> const heading_targets::HeadingTable* {
    if (target.parsed->headings.size() < heading_targets::kTableThreshold) return nullptr;
    auto& table = heading_tables[static_cast<std::size_t>(&target - corpus.documents.data())];
    if (!table) table = std::make_unique<heading_targets::HeadingTable>(*target.parsed);
    return table.get();
  };
  document_targets::Targets targets;
  std::string scratch;
  std::vector<std::uint32_t> matches;

  for (const corpus::CorpusDocument& source : corpus.documents) {
    if (!source.parsed) continue;
    for (const markdown::MarkdownLink& link : source.parsed->links) {
      if (link.syntax_kind == markdown::LinkSyntaxKind::ExternalUrl) {
        out.links.push_back(resolved_link(source, link, ResolutionStatus::External, std::nullopt, std::nullopt));
        continue;
      }
      if (link.target.empty() && link.heading_fragment) {
        targets.candidates.assign(1, &source);
        targets.escapes = false;
      } else {
        documents.resolve(source, link.target, targets, scratch);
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
      matches.clear();
      const heading_targets::HeadingTable* table = nullptr;
      if (target.parsed && !(!fragment.empty() && fragment.front() == '^')) {
        table = table_of(target);
        heading_targets::resolve(*target.parsed, table, fragment, matches);
      }
      if (matches.empty()) {
        out.links.push_back(resolved_link(source, link, ResolutionStatus::Unresolved, identity, std::nullopt));
        out.diagnostics.push_back(
            heading_diagnostic(source, link, target, GraphDiagnosticKind::UnresolvedHeadingTarget, {}));
        continue;
      }
      const auto section_of = [&](std::uint32_t index) {
        return heading_targets::section_of(*target.parsed, table, target.parsed->headings[index].ordinal);
      };
      if (matches.size() == 1) {
        out.links.push_back(
            resolved_link(source, link, ResolutionStatus::Resolved, identity, section_of(matches.front())));
        continue;
      }
      std::vector<std::optional<std::uint64_t>> sections;
      sections.reserve(matches.size());
      for (const std::uint32_t index : matches) sections.push_back(section_of(index));
      out.links.push_back(resolved_link(source, link, ResolutionStatus::Ambiguous, identity, std::nullopt));
      out.diagnostics.push_back(heading_diagnostic(source, link, target, GraphDiagnosticKind::AmbiguousHeadingTarget,
                                                   std::move(sections)));
    }
  }
  return out;
}

}  // namespace vorlen::memory::graph::link_resolution
