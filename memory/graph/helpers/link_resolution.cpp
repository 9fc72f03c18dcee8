// Link resolution: external links pass, document targets through the cascade, fragments through the heading passes.
#include "memory/graph/helpers/link_resolution.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "memory/graph/helpers/heading_targets.hpp"
#include "support/interruption.hpp"
#include "support/once_cell.hpp"
#include "support/work_pool.hpp"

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

namespace {

// Documents per task: small enough to spread a corpus of any size, large
// enough that a task does more than its own bookkeeping.
constexpr std::size_t kDocumentsPerTask = 16;

// A table's keys view its own storage, so it is built in place and never moved.
using HeadingTables = std::vector<support::OnceCell<std::unique_ptr<heading_targets::HeadingTable>>>;

// The resolution of one document's links into its own slots of `links`; its
// diagnostics are appended in creation order.
class DocumentResolver {
 public:
  DocumentResolver(const corpus::MemoryCorpus& corpus, const document_targets::DocumentTable& documents,
                   HeadingTables& heading_tables)
      : corpus_(corpus), documents_(documents), heading_tables_(heading_tables) {}

  void resolve(const corpus::CorpusDocument& source, ResolvedLink* links, std::vector<GraphDiagnostic>& diagnostics);

 private:
  // Heading tables are built on the first fragment aimed at a document with
  // many headings, by whichever task gets there first.
  const heading_targets::HeadingTable* table_of(const corpus::CorpusDocument& target) {
    if (target.parsed->headings.size() < heading_targets::kTableThreshold) return nullptr;
    auto& cell = heading_tables_[static_cast<std::size_t>(&target - corpus_.documents.data())];
    return cell.get([&] { return std::make_unique<heading_targets::HeadingTable>(*target.parsed); }).get();
  }

  const corpus::MemoryCorpus& corpus_;
  const document_targets::DocumentTable& documents_;
  HeadingTables& heading_tables_;
  document_targets::Targets targets_;
  std::string scratch_;
  std::vector<std::uint32_t> matches_;
};

void DocumentResolver::resolve(const corpus::CorpusDocument& source, ResolvedLink* links,
                               std::vector<GraphDiagnostic>& diagnostics) {
  for (const markdown::MarkdownLink& link : source.parsed->links) {
    ResolvedLink& out = *links++;
    if (link.syntax_kind == markdown::LinkSyntaxKind::ExternalUrl) {
      out = resolved_link(source, link, ResolutionStatus::External, std::nullopt, std::nullopt);
      continue;
    }
    if (link.target.empty() && link.heading_fragment) {
      targets_.candidates.assign(1, &source);
      targets_.escapes = false;
    } else {
      documents_.resolve(source, link.target, targets_, scratch_);
    }
    if (targets_.candidates.empty() || targets_.escapes) {
      out = resolved_link(source, link, ResolutionStatus::Unresolved, std::nullopt, std::nullopt);
      diagnostics.push_back(document_diagnostic(source, link, GraphDiagnosticKind::UnresolvedDocumentTarget, {}));
      continue;
    }
    if (targets_.candidates.size() > 1) {
      out = resolved_link(source, link, ResolutionStatus::Ambiguous, std::nullopt, std::nullopt);
      diagnostics.push_back(document_diagnostic(source, link, GraphDiagnosticKind::AmbiguousDocumentTarget,
                                                document_targets::identities(targets_.candidates)));
      continue;
    }
    const corpus::CorpusDocument& target = *targets_.candidates.front();
    const DocumentIdentity& identity = target.discovered.identity;
    if (!link.heading_fragment) {
      out = resolved_link(source, link, ResolutionStatus::Resolved, identity, std::nullopt);
      continue;
    }
    const std::string& fragment = *link.heading_fragment;
    matches_.clear();
    const heading_targets::HeadingTable* table = nullptr;
    if (target.parsed && !(!fragment.empty() && fragment.front() == '^')) {
      table = table_of(target);
      heading_targets::resolve(*target.parsed, table, fragment, matches_);
    }
    if (matches_.empty()) {
      out = resolved_link(source, link, ResolutionStatus::Unresolved, identity, std::nullopt);
      diagnostics.push_back(heading_diagnostic(source, link, target, GraphDiagnosticKind::UnresolvedHeadingTarget, {}));
      continue;
    }
    const auto section_of = [&](std::uint32_t index) {
      return heading_targets::section_of(*target.parsed, table, target.parsed->headings[index].ordinal);
    };
    if (matches_.size() == 1) {
      out = resolved_link(source, link, ResolutionStatus::Resolved, identity, section_of(matches_.front()));
      continue;
    }
    std::vector<std::optional<std::uint64_t>> sections;
    sections.reserve(matches_.size());
    for (const std::uint32_t index : matches_) sections.push_back(section_of(index));
    out = resolved_link(source, link, ResolutionStatus::Ambiguous, identity, std::nullopt);
    diagnostics.push_back(
        heading_diagnostic(source, link, target, GraphDiagnosticKind::AmbiguousHeadingTarget, std::move(sections)));
  }
}

}  // namespace

Resolution resolve(const corpus::MemoryCorpus& corpus, const document_targets::DocumentTable& documents) {
  // Every link of a parsed document gives exactly one resolved link, so each
  // document's place in the output is known before any is resolved and the
  // documents can be resolved in any order, on any thread.
  const std::size_t n = corpus.documents.size();
  std::vector<std::size_t> first_link(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const corpus::CorpusDocument& document = corpus.documents[i];
    first_link[i + 1] = first_link[i] + (document.parsed ? document.parsed->links.size() : 0);
  }

  Resolution out;
  out.links.resize(first_link[n]);
  HeadingTables heading_tables(n);
  const std::size_t tasks = (n + kDocumentsPerTask - 1) / kDocumentsPerTask;
  // Each task's diagnostics, joined in task order: the order a single pass makes.
  std::vector<std::vector<GraphDiagnostic>> diagnostics(tasks);
  // Work asked to stop leaves the links it did not get to empty; the caller drops them.
  support::interruption::Scope* const scope = support::interruption::current();
  support::parallel_for(tasks, [&](std::size_t task) {
    DocumentResolver resolver(corpus, documents, heading_tables);
    const std::size_t end = std::min(n, (task + 1) * kDocumentsPerTask);
    for (std::size_t i = task * kDocumentsPerTask; i < end; ++i) {
      if (support::interruption::stop_requested(scope)) return;
      const corpus::CorpusDocument& source = corpus.documents[i];
      if (source.parsed) resolver.resolve(source, out.links.data() + first_link[i], diagnostics[task]);
    }
  });
  std::size_t total = 0;
  for (const auto& part : diagnostics) total += part.size();
  out.diagnostics.reserve(total);
  for (auto& part : diagnostics) {
    out.diagnostics.insert(out.diagnostics.end(), std::make_move_iterator(part.begin()),
                           std::make_move_iterator(part.end()));
  }
  return out;
}

}  // namespace vorlen::memory::graph::link_resolution
