// A direct transcription of link resolution and dependency analysis: every lookup a scan of the corpus.
#include "literal_graph.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "memory/graph/helpers/cycles.hpp"

namespace vorlen::memory::graph::literal {
namespace {

using corpus::CorpusDocument;
using corpus::MemoryCorpus;
using markdown::MarkdownHeading;
using markdown::MarkdownLink;

using Candidates = std::vector<const CorpusDocument*>;

Candidates candidates(const MemoryCorpus& corpus, const std::function<bool(const CorpusDocument&)>& predicate) {
  Candidates out;
  for (const CorpusDocument& d : corpus.documents) {
    if (predicate(d)) out.push_back(&d);
  }
  return out;
}

// Every piece between separators, empty ones included ("" gives one empty piece).
std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> out;
  std::string piece;
  for (const char c : text) {
    if (c == '/') {
      out.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  // The last piece is pushed even when it is empty, so "a/b" gives {"a","b"} and "a/" gives
  // {"a",""}; callers skip the empty pieces themselves.
  out.push_back(piece);
  return out;
}

// Tries the target against one key after another: identity, repository path, the path taken
// relative to the source's directory, basename, basename without ".md", and slug. The first stage
// that matches anything wins and returns all of its matches, so two or more means ambiguous. The
// bool is true only when the relative stage finds that the target is absolute or climbs above the
// root; the basename and slug stages are then never tried.
std::pair<Candidates, bool> document_targets(const MemoryCorpus& corpus, const CorpusDocument& source,
                                             const std::string& target) {
  Candidates found = candidates(corpus, [&](const CorpusDocument& d) { return d.discovered.identity == target; });
  if (!found.empty()) return {found, false};
  found = candidates(corpus, [&](const CorpusDocument& d) { return d.discovered.repository_relative_path == target; });
  if (!found.empty()) return {found, false};
  // A leading '/' is checked only after the identity and path stages, so an absolute target can
  // still match a literal identity or path. Otherwise it stops here as an escape.
  if (!target.empty() && target[0] == '/') return {{}, true};
  const std::string& path = source.discovered.repository_relative_path;
  const std::size_t slash = path.rfind('/');
  // The source's directory is everything before its last '/'. For example
  // ".ai/tasks/in-progress/x.md" gives {".ai","tasks","in-progress"}, and "../completed/y.md" then
  // joins to ".ai/tasks/completed/y.md".
  std::vector<std::string> components = split(slash == std::string::npos ? std::string() : path.substr(0, slash));
  for (const std::string& piece : split(target)) {
    // Empty pieces (from "//") and "." change nothing, so ".//./y.md" resolves the same as
    // "./y.md".
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      // A ".." with no component left to pop climbs above the root. For example, four ".." from a
      // three-component directory report an escape.
      if (components.empty()) return {{}, true};
      components.pop_back();
      continue;
    }
    components.push_back(piece);
  }
  std::string joined;
  for (std::size_t i = 0; i < components.size(); ++i) joined += (i ? "/" : "") + components[i];
  found = candidates(corpus, [&](const CorpusDocument& d) { return d.discovered.repository_relative_path == joined; });
  if (!found.empty()) return {found, false};
  found = candidates(corpus, [&](const CorpusDocument& d) { return d.discovered.basename == target; });
  if (!found.empty()) return {found, false};
  // Strips only a lowercase ".md", so a basename "Upper.MD" is never matched by "Upper". The size
  // check keeps compare and substr in range for basenames shorter than three bytes.
  found = candidates(corpus, [&](const CorpusDocument& d) {
    const std::string& b = d.discovered.basename;
    return b.size() >= 3 && b.compare(b.size() - 3, 3, ".md") == 0 && b.substr(0, b.size() - 3) == target;
  });
  if (!found.empty()) return {found, false};
  // The last stage returns whatever it finds, possibly nothing, and never reports an escape.
  return {candidates(corpus, [&](const CorpusDocument& d) { return d.discovered.slug == target; }), false};
}

// Folds only the bytes 'A'..'Z' (adding 32 maps them to 'a'..'z'). Every other byte, including
// non-ASCII ones, must match exactly. Strings of different lengths are unequal before any byte is
// read.
bool ascii_blind_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::vector<const MarkdownHeading*> matching(const markdown::ParsedMarkdown& document,
                                             const std::function<bool(const MarkdownHeading&)>& predicate) {
  std::vector<const MarkdownHeading*> out;
  for (const MarkdownHeading& h : document.headings) {
    if (predicate(h)) out.push_back(&h);
  }
  return out;
}

// Runs three passes: exact text, exact slug, then a case-blind match on either field. The first
// pass that finds anything wins and returns every heading it found, in heading order. So
// "open-questions" matching one heading's text beats another heading whose slug is
// "open-questions".
std::vector<const MarkdownHeading*> heading_targets(const markdown::ParsedMarkdown& document,
                                                    const std::string& fragment) {
  auto found = matching(document, [&](const MarkdownHeading& h) { return h.text == fragment; });
  if (!found.empty()) return found;
  found = matching(document, [&](const MarkdownHeading& h) { return h.slug == fragment; });
  if (!found.empty()) return found;
  return matching(document, [&](const MarkdownHeading& h) {
    return ascii_blind_equal(h.text, fragment) || ascii_blind_equal(h.slug, fragment);
  });
}

// Maps a heading to the ordinal of the section it opens. It gives nullopt when no section names
// this heading ordinal, as with a title heading that opens none.
std::optional<std::uint64_t> section_of(const markdown::ParsedMarkdown& document, const MarkdownHeading& heading) {
  for (const auto& section : document.sections) {
    if (section.heading_ordinal == heading.ordinal) return section.ordinal;
  }
  return std::nullopt;
}

// The initializer follows the field order of ResolvedLink. Everything except the status, identity
// and section is copied from the source document and the link.
ResolvedLink resolved(const CorpusDocument& source, const MarkdownLink& link, ResolutionStatus status,
                      std::optional<DocumentIdentity> identity, std::optional<std::uint64_t> section) {
  return ResolvedLink{source.discovered.identity, link.ordinal,         link.target, link.heading_fragment,
                      std::move(identity),        section,              status,      link.relationship_kind};
}

// The message text comes from graph_diagnostic_message for the kind, so it is the same for every
// diagnostic of that kind.
GraphDiagnostic diagnostic(const CorpusDocument& source, const MarkdownLink& link, GraphDiagnosticKind kind,
                           std::vector<DocumentIdentity> candidates, std::vector<std::optional<std::uint64_t>> sections) {
  return GraphDiagnostic{source.discovered.identity,
                         link.ordinal,
                         kind,
                         link.target,
                         link.heading_fragment,
                         std::move(candidates),
                         std::move(sections),
                         std::string(graph_diagnostic_message(kind))};
}

// Returns the first document in corpus order with this identity. When identities repeat, the later
// documents are never consulted.
const CorpusDocument* first_with_identity(const MemoryCorpus& corpus, const DocumentIdentity& identity) {
  for (const CorpusDocument& d : corpus.documents) {
    if (d.discovered.identity == identity) return &d;
  }
  return nullptr;
}

}  // namespace

// For each key, collects every key mutually reachable with it in the graph's iteration order, then
// keeps groups of two or more, so single nodes are dropped. Every member of a cycle produces the
// same group, so the set keeps one copy and orders the groups lexicographically. This costs a
// reachability test for every ordered pair of keys.
std::vector<std::vector<DocumentIdentity>> components(const DependencyGraph& graph) {
  std::set<std::vector<DocumentIdentity>> groups;
  for (const auto& [n, unused_n] : graph) {
    std::vector<DocumentIdentity> group;
    for (const auto& [k, unused_k] : graph) {
      if (cycles::reachable(graph, n, k) && cycles::reachable(graph, k, n)) group.push_back(k);
    }
    if (group.size() >= 2) groups.insert(group);
  }
  return {groups.begin(), groups.end()};
}

// First resolves every link of every parsed document in corpus and link order. Then it derives
// task dependencies from the resolved links, reports self-dependencies and cycles, and finally
// sorts the dependencies and diagnostics.
MemoryGraph resolve_memory_graph(const MemoryCorpus& corpus) {
  MemoryGraph graph;
  std::vector<GraphDiagnostic> diagnostics;
  for (const CorpusDocument& source : corpus.documents) {
    // An unparsed document contributes no links, but it can still be the target of other
    // documents' links.
    if (!source.parsed) continue;
    for (const MarkdownLink& link : source.parsed->links) {
      // External URLs are recorded without any lookup and produce no diagnostic.
      if (link.syntax_kind == markdown::LinkSyntaxKind::ExternalUrl) {
        graph.links.push_back(resolved(source, link, ResolutionStatus::External, std::nullopt, std::nullopt));
        continue;
      }
      Candidates found;
      bool escapes = false;
      // A fragment-only link points at its own document. An empty target without a fragment goes
      // through the cascade like any other target.
      if (link.target.empty() && link.heading_fragment) {
        found = {&source};
      } else {
        std::tie(found, escapes) = document_targets(corpus, source, link.target);
      }
      if (found.empty() || escapes) {
        graph.links.push_back(resolved(source, link, ResolutionStatus::Unresolved, std::nullopt, std::nullopt));
        diagnostics.push_back(diagnostic(source, link, GraphDiagnosticKind::UnresolvedDocumentTarget, {}, {}));
        continue;
      }
      // Candidate identities follow corpus order. A fragment on an ambiguous document target is
      // not searched, so no section is reported.
      if (found.size() >= 2) {
        std::vector<DocumentIdentity> ids;
        for (const CorpusDocument* d : found) ids.push_back(d->discovered.identity);
        graph.links.push_back(resolved(source, link, ResolutionStatus::Ambiguous, std::nullopt, std::nullopt));
        diagnostics.push_back(diagnostic(source, link, GraphDiagnosticKind::AmbiguousDocumentTarget, ids, {}));
        continue;
      }
      const CorpusDocument& target = *found[0];
      const DocumentIdentity& id = target.discovered.identity;
      if (!link.heading_fragment) {
        graph.links.push_back(resolved(source, link, ResolutionStatus::Resolved, id, std::nullopt));
        continue;
      }
      const std::string& fragment = *link.heading_fragment;
      std::vector<const MarkdownHeading*> headings;
      // Heading search runs only on a parsed target and only for a fragment not starting with '^'.
      // Otherwise the link ends Unresolved but keeps the target's identity, and the diagnostic
      // names that document as the only candidate.
      if (target.parsed && !(!fragment.empty() && fragment[0] == '^')) headings = heading_targets(*target.parsed, fragment);
      if (headings.empty()) {
        graph.links.push_back(resolved(source, link, ResolutionStatus::Unresolved, id, std::nullopt));
        diagnostics.push_back(diagnostic(source, link, GraphDiagnosticKind::UnresolvedHeadingTarget, {id}, {}));
      } else if (headings.size() == 1) {
        graph.links.push_back(
            resolved(source, link, ResolutionStatus::Resolved, id, section_of(*target.parsed, *headings[0])));
      } else {
        // One entry per matching heading, in heading order, with nullopt for a heading that opens
        // no section.
        std::vector<std::optional<std::uint64_t>> sections;
        for (const MarkdownHeading* h : headings) sections.push_back(section_of(*target.parsed, *h));
        graph.links.push_back(resolved(source, link, ResolutionStatus::Ambiguous, id, std::nullopt));
        diagnostics.push_back(diagnostic(source, link, GraphDiagnosticKind::AmbiguousHeadingTarget, {id}, sections));
      }
    }
  }

  DependencyGraph dependency_graph;
  for (const ResolvedLink& link : graph.links) {
    // Only depends-on links held by a task count. The holder is the first document with the link's
    // identity.
    if (link.relationship_kind != markdown::RelationshipKind::DependsOn) continue;
    const CorpusDocument* holder = first_with_identity(corpus, link.document_identity);
    if (holder == nullptr || holder->discovered.artifact_kind != source::ArtifactKind::Task) continue;
    const CorpusDocument* target_task = nullptr;
    // The state stays Unresolved unless the link resolved to a task. It also stays Unresolved for
    // a task whose lifecycle is none of the three checked values, such as Cancelled, though an
    // edge is still added for it.
    DependencyState state = DependencyState::Unresolved;
    if (link.resolution_status == ResolutionStatus::Resolved && link.resolved_document_identity) {
      const CorpusDocument* first = first_with_identity(corpus, *link.resolved_document_identity);
      if (first != nullptr && first->discovered.artifact_kind == source::ArtifactKind::Task) {
        target_task = first;
        const auto lifecycle = first->discovered.lifecycle;
        if (lifecycle == source::Lifecycle::Completed) state = DependencyState::Satisfied;
        if (lifecycle == source::Lifecycle::NotStarted || lifecycle == source::Lifecycle::InProgress) {
          state = DependencyState::Blocking;
        }
      }
    }
    // Every depends-on link held by a task yields a dependency record, even an unresolved one.
    // Only links to a task add edges below.
    graph.dependencies.push_back({link.document_identity, link.ordinal, link.resolved_document_identity, state});
    if (target_task == nullptr) continue;
    dependency_graph[link.document_identity].insert(target_task->discovered.identity);
    // Touching the target's entry puts it in the map as a key even when it depends on nothing, so
    // components() visits it.
    dependency_graph[target_task->discovered.identity];
    if (target_task->discovered.identity == link.document_identity) {
      diagnostics.push_back(GraphDiagnostic{link.document_identity,
                                            link.ordinal,
                                            GraphDiagnosticKind::SelfDependency,
                                            link.target,
                                            link.heading_fragment,
                                            {link.document_identity},
                                            {},
                                            "task depends on itself"});
    }
  }
  // Each cycle is filed under its first member with no link ordinal.
  for (const auto& members : components(dependency_graph)) {
    diagnostics.push_back(GraphDiagnostic{members[0], std::nullopt, GraphDiagnosticKind::DependencyCycle, std::nullopt,
                                          std::nullopt, members, {},
                                          "resolved task dependencies form a directed cycle"});
  }
  // Stable, so records with equal identity and ordinal keep the order they were produced in.
  std::stable_sort(graph.dependencies.begin(), graph.dependencies.end(), [](const auto& a, const auto& b) {
    return std::tie(a.source_identity, a.link_ordinal) < std::tie(b.source_identity, b.link_ordinal);
  });
  // Sorting uses GraphDiagnostic's operator<. An absent ordinal sorts before any present one, so a
  // document's cycle diagnostic comes before its link diagnostics.
  std::stable_sort(diagnostics.begin(), diagnostics.end());
  graph.diagnostics = std::move(diagnostics);
  return graph;
}

}  // namespace vorlen::memory::graph::literal
