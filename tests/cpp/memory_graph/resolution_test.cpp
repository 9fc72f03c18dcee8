// Link resolution: the document cascade, heading passes, statuses and the exact diagnostics.
#include <gtest/gtest.h>

#include <algorithm>

#include "corpus_builder.hpp"
#include "memory/graph/main/resolve_memory_graph.hpp"

namespace vorlen::memory::graph {
namespace {

using namespace testing;
using Sections = std::vector<std::optional<std::uint64_t>>;
using Ids = std::vector<DocumentIdentity>;

// Sorts by repository path, so the corpus order, and with it the order of candidates and links,
// does not depend on the order the test passes documents in.
MemoryCorpus corpus_of(std::vector<CorpusDocument> documents) {
  std::stable_sort(documents.begin(), documents.end(), [](const auto& a, const auto& b) {
    return a.discovered.repository_relative_path < b.discovered.repository_relative_path;
  });
  MemoryCorpus c;
  c.documents = std::move(documents);
  return c;
}

// The resolution of the first link of the document with this identity.
const ResolvedLink& first_link_of(const MemoryGraph& g, const std::string& identity) {
  // Returns the first link in graph order whose source has this identity. Since a source's links
  // come in link order, that is its first link.
  const auto it = std::find_if(g.links.begin(), g.links.end(),
                               [&](const ResolvedLink& l) { return l.document_identity == identity; });
  EXPECT_NE(it, g.links.end());
  return *it;
}

// Three distinct stamps. A note built from one has the identity "note:" followed by the stamp, as
// the tests below use.
constexpr const char* kA = "2025-01-01T00-00-00-000Z";
constexpr const char* kB = "2025-02-02T00-00-00-000Z";
constexpr const char* kC = "2025-03-03T00-00-00-000Z";

TEST(DocumentTargets, IdentityWinsOverSlugAndBasename) {
  CorpusDocument source = note(kA, "source");
  CorpusDocument by_identity = note(kB, "target");
  // This slug would match at the slug stage, but the identity stage comes first and matches only
  // one document, so the link resolves without ambiguity.
  CorpusDocument decoy = note(kC, std::string("note:") + kB);  // its slug is the other's identity
  add_link(source, LinkSyntaxKind::Wikilink, std::string("note:") + kB);
  const MemoryGraph g = resolve_memory_graph(corpus_of({source, by_identity, decoy}));
  const ResolvedLink& l = first_link_of(g, std::string("note:") + kA);
  EXPECT_EQ(l.resolution_status, ResolutionStatus::Resolved);
  EXPECT_EQ(l.resolved_document_identity, std::string("note:") + kB);
  EXPECT_TRUE(g.diagnostics.empty());
}

// Each case is one wikilink from an in-progress task. The relative cases climb from the source's
// directory, the absolute and over-deep ones stop as escapes, and "Upper" shows that only a
// lowercase ".md" is stripped.
TEST(DocumentTargets, CascadeStages) {
  CorpusDocument source = task(kA, "source", Lifecycle::InProgress);
  const CorpusDocument done = task(kB, "done", Lifecycle::Completed);
  const CorpusDocument sibling = task(kC, "sibling", Lifecycle::InProgress);
  CorpusDocument upper = note("2025-04-04T00-00-00-000Z", "upper");
  upper.discovered.basename = "Upper.MD";
  const std::string done_file = done.discovered.basename;
  const std::string sibling_file = sibling.discovered.basename;
  struct Case {
    std::string target;
    ResolutionStatus status;
    std::optional<DocumentIdentity> resolved;
  };
  const std::vector<Case> cases = {
      {done.discovered.repository_relative_path, ResolutionStatus::Resolved, done.discovered.identity},
      {"../completed/" + done_file, ResolutionStatus::Resolved, done.discovered.identity},
      {"./" + sibling_file, ResolutionStatus::Resolved, sibling.discovered.identity},
      {".//./" + sibling_file, ResolutionStatus::Resolved, sibling.discovered.identity},
      {"../../../../" + sibling_file, ResolutionStatus::Unresolved, std::nullopt},  // escapes
      {"/" + sibling_file, ResolutionStatus::Unresolved, std::nullopt},
      {sibling_file, ResolutionStatus::Resolved, sibling.discovered.identity},
      {sibling_file.substr(0, sibling_file.size() - 3), ResolutionStatus::Resolved, sibling.discovered.identity},
      {"Upper", ResolutionStatus::Unresolved, std::nullopt},  // ".MD" is not stripped
      {"Upper.MD", ResolutionStatus::Resolved, upper.discovered.identity},
      {"done", ResolutionStatus::Resolved, done.discovered.identity},  // slug
      {"https://example.com/x", ResolutionStatus::Unresolved, std::nullopt},  // a wikilink is never external
      {"nothing", ResolutionStatus::Unresolved, std::nullopt},
  };
  // The source is the only document with links, so link i in the graph is the link for cases[i].
  for (const Case& c : cases) add_link(source, LinkSyntaxKind::Wikilink, c.target);
  const MemoryGraph g = resolve_memory_graph(corpus_of({source, done, sibling, upper}));
  ASSERT_EQ(g.links.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].target);
    EXPECT_EQ(g.links[i].resolution_status, cases[i].status);
    EXPECT_EQ(g.links[i].resolved_document_identity, cases[i].resolved);
    EXPECT_EQ(g.links[i].target, cases[i].target);
  }
  // Each unresolved case yields exactly one UnresolvedDocumentTarget, and the others yield no
  // diagnostic, so the counts must match.
  std::size_t unresolved = std::count_if(cases.begin(), cases.end(),
                                         [](const Case& c) { return c.status == ResolutionStatus::Unresolved; });
  ASSERT_EQ(g.diagnostics.size(), unresolved);
  for (const GraphDiagnostic& d : g.diagnostics) {
    EXPECT_EQ(d.kind, GraphDiagnosticKind::UnresolvedDocumentTarget);
    EXPECT_EQ(d.message, "UnresolvedDocumentTarget for authored document target");
    EXPECT_TRUE(d.candidates.empty());
    EXPECT_TRUE(d.candidate_sections.empty());
  }
}

// The task and the note share a slug, and the source is passed between them. The slug stage finds
// both, and the heading fragment is never searched.
TEST(DocumentTargets, SharedSlugIsAmbiguousListingCandidatesInPathOrder) {
  CorpusDocument source = note(kA, "source");
  const CorpusDocument t = task(kB, "shared", Lifecycle::NotStarted);
  const CorpusDocument n = note(kC, "shared");
  add_link(source, LinkSyntaxKind::Wikilink, "shared", "Heading");
  const MemoryGraph g = resolve_memory_graph(corpus_of({t, source, n}));
  const ResolvedLink& l = first_link_of(g, source.discovered.identity);
  EXPECT_EQ(l.resolution_status, ResolutionStatus::Ambiguous);
  EXPECT_FALSE(l.resolved_document_identity.has_value());
  // An ambiguous document target keeps neither an identity nor a section, even though the link had
  // a fragment.
  EXPECT_FALSE(l.resolved_section_ordinal.has_value());
  ASSERT_EQ(g.diagnostics.size(), 1u);
  const GraphDiagnostic& d = g.diagnostics[0];
  EXPECT_EQ(d.document_identity, source.discovered.identity);
  EXPECT_EQ(d.link_ordinal, 1u);
  EXPECT_EQ(d.kind, GraphDiagnosticKind::AmbiguousDocumentTarget);
  EXPECT_EQ(d.target, "shared");
  EXPECT_EQ(d.heading_fragment, "Heading");
  // ".ai/knowledge/..." sorts before ".ai/tasks/...".
  EXPECT_EQ(d.candidates, (Ids{n.discovered.identity, t.discovered.identity}));
  EXPECT_TRUE(d.candidate_sections.empty());
  EXPECT_EQ(d.message, "AmbiguousDocumentTarget for authored document target");
}

// Fragments exercise each heading pass in order: exact text, exact slug, then case-blind. The '^'
// case skips the search entirely, and "title" matches the slug of two headings.
TEST(HeadingTargets, PassesSectionsAndStatuses) {
  CorpusDocument doc = note(kA, "doc");
  add_heading(doc, "Title", "title", 1, /*opens_section=*/false);
  add_heading(doc, "Open Questions", "open-questions", 2);  // section 1
  add_heading(doc, "open-questions", "open-questions", 2);  // section 2: text equals the other's slug
  add_heading(doc, "^anchor", "anchor", 2);                 // section 3
  add_heading(doc, "TITLE", "title", 3);                    // section 4
  CorpusDocument other = note(kB, "other");
  struct Case {
    std::string fragment;
    ResolutionStatus status;
    std::optional<std::uint64_t> section;
  };
  const std::vector<Case> cases = {
      {"Title", ResolutionStatus::Resolved, std::nullopt},   // the title opens no section
      {"Open Questions", ResolutionStatus::Resolved, 1},     // by text
      {"open-questions", ResolutionStatus::Resolved, 2},     // text beats the other heading's slug
      {"OPEN QUESTIONS", ResolutionStatus::Resolved, 1},     // third pass
      {"^anchor", ResolutionStatus::Unresolved, std::nullopt},
      {"anchor", ResolutionStatus::Resolved, 3},             // by slug
      {"title", ResolutionStatus::Ambiguous, std::nullopt},  // slug of two headings
      {"missing", ResolutionStatus::Unresolved, std::nullopt},
  };
  // These links get ordinals 1 to 8 in case order, which the diagnostic ordinals below rely on.
  for (const Case& c : cases) add_link(other, LinkSyntaxKind::Wikilink, "doc", c.fragment);
  // After sorting, doc comes before other, so this self-link is links[0] and the cases follow it
  // from links[1].
  add_link(doc, LinkSyntaxKind::Wikilink, "", std::string("Open Questions"));  // fragment only: own document
  const MemoryGraph g = resolve_memory_graph(corpus_of({doc, other}));
  ASSERT_EQ(g.links.size(), cases.size() + 1);
  EXPECT_EQ(g.links[0].resolution_status, ResolutionStatus::Resolved);
  EXPECT_EQ(g.links[0].resolved_document_identity, doc.discovered.identity);
  EXPECT_EQ(g.links[0].resolved_section_ordinal, 1u);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].fragment);
    const ResolvedLink& l = g.links[i + 1];
    EXPECT_EQ(l.resolution_status, cases[i].status);
    EXPECT_EQ(l.resolved_document_identity, doc.discovered.identity);  // kept whatever the heading gives
    EXPECT_EQ(l.resolved_section_ordinal, cases[i].section);
    EXPECT_EQ(l.heading_fragment, cases[i].fragment);
  }
  // The diagnostics come from the caret case (ordinal 5), the two-heading "title" case (7) and
  // "missing" (8). All three belong to other, so they sort by ordinal.
  ASSERT_EQ(g.diagnostics.size(), 3u);
  const GraphDiagnostic& caret = g.diagnostics[0];
  EXPECT_EQ(caret.link_ordinal, 5u);
  EXPECT_EQ(caret.kind, GraphDiagnosticKind::UnresolvedHeadingTarget);
  EXPECT_EQ(caret.candidates, Ids{doc.discovered.identity});
  EXPECT_TRUE(caret.candidate_sections.empty());
  EXPECT_EQ(caret.message, "UnresolvedHeadingTarget for authored heading target");
  const GraphDiagnostic& ambiguous = g.diagnostics[1];
  EXPECT_EQ(ambiguous.link_ordinal, 7u);
  EXPECT_EQ(ambiguous.kind, GraphDiagnosticKind::AmbiguousHeadingTarget);
  EXPECT_EQ(ambiguous.target, "doc");
  EXPECT_EQ(ambiguous.heading_fragment, "title");
  EXPECT_EQ(ambiguous.candidates, Ids{doc.discovered.identity});
  // The title heading opens no section, hence nullopt; "TITLE" opens section 4.
  EXPECT_EQ(ambiguous.candidate_sections, (Sections{std::nullopt, 4}));
  EXPECT_EQ(ambiguous.message, "AmbiguousHeadingTarget for authored heading target");
  EXPECT_EQ(g.diagnostics[2].link_ordinal, 8u);
  EXPECT_EQ(g.diagnostics[2].kind, GraphDiagnosticKind::UnresolvedHeadingTarget);
}

// "risKS" matches neither a text nor a slug exactly. The case-blind pass then matches both texts,
// so the link is ambiguous across sections 1 and 2.
TEST(HeadingTargets, CaseBlindPassFindingTwoHeadingsIsAmbiguous) {
  CorpusDocument doc = note(kA, "doc");
  add_heading(doc, "Title", "title", 1, false);
  add_heading(doc, "Risks", "risks", 2);
  add_heading(doc, "RISKS", "risks-2", 2);
  add_link(doc, LinkSyntaxKind::Markdown, "", std::string("risKS"));
  const MemoryGraph g = resolve_memory_graph(corpus_of({doc}));
  EXPECT_EQ(g.links[0].resolution_status, ResolutionStatus::Ambiguous);
  ASSERT_EQ(g.diagnostics.size(), 1u);
  EXPECT_EQ(g.diagnostics[0].candidate_sections, (Sections{1, 2}));
}

// An empty target without a fragment fails the cascade. External links are never looked up. A link
// to an unparsed document resolves while it has no fragment but cannot find any heading when it
// has one.
TEST(LinkResolution, EmptyTargetsExternalLinksAndUnparsedTargets) {
  CorpusDocument source = note(kA, "source");
  CorpusDocument broken = note(kB, "broken");
  broken.parsed.reset();
  add_link(source, LinkSyntaxKind::Markdown, "");                          // empty, no fragment
  add_link(source, LinkSyntaxKind::ExternalUrl, "https://example.com");    // bare URL or autolink
  // Marked External by its syntax kind, not by its text, so its "#frag" is never searched.
  add_link(source, LinkSyntaxKind::ExternalUrl, "//host/x#frag");
  add_link(source, LinkSyntaxKind::Embed, "broken");                       // resolves: no fragment
  add_link(source, LinkSyntaxKind::Embed, "broken", std::string("Part"));  // no headings to look in
  const MemoryGraph g = resolve_memory_graph(corpus_of({source, broken}));
  // The unparsed document contributes no links of its own.
  ASSERT_EQ(g.links.size(), 5u);
  EXPECT_EQ(g.links[0].resolution_status, ResolutionStatus::Unresolved);
  for (int i : {1, 2}) {
    EXPECT_EQ(g.links[i].resolution_status, ResolutionStatus::External);
    EXPECT_FALSE(g.links[i].resolved_document_identity.has_value());
  }
  EXPECT_EQ(g.links[3].resolution_status, ResolutionStatus::Resolved);
  EXPECT_EQ(g.links[3].resolved_document_identity, broken.discovered.identity);
  EXPECT_EQ(g.links[4].resolution_status, ResolutionStatus::Unresolved);
  EXPECT_EQ(g.links[4].resolved_document_identity, broken.discovered.identity);
  ASSERT_EQ(g.diagnostics.size(), 2u);
  EXPECT_EQ(g.diagnostics[0].kind, GraphDiagnosticKind::UnresolvedDocumentTarget);
  EXPECT_EQ(g.diagnostics[0].target, "");
  EXPECT_FALSE(g.diagnostics[0].heading_fragment.has_value());
  EXPECT_EQ(g.diagnostics[1].kind, GraphDiagnosticKind::UnresolvedHeadingTarget);
  EXPECT_EQ(g.diagnostics[1].candidates, Ids{broken.discovered.identity});
}

// The ordinal is set after the link is added, so the output must carry the link's own ordinal, not
// its position in the list.
TEST(LinkResolution, ResolvedLinkCopiesItsLinkFields) {
  CorpusDocument source = note(kA, "source");
  const CorpusDocument target = note(kB, "target");
  auto& l = add_link(source, LinkSyntaxKind::Wikilink, "target", std::nullopt, RelationshipKind::Supersedes);
  l.ordinal = 7;
  const MemoryGraph g = resolve_memory_graph(corpus_of({source, target}));
  ASSERT_EQ(g.links.size(), 1u);
  EXPECT_EQ(g.links[0], (ResolvedLink{source.discovered.identity, 7, "target", std::nullopt,
                                      target.discovered.identity, std::nullopt, ResolutionStatus::Resolved,
                                      RelationshipKind::Supersedes}));
}

// Fields are compared in declaration order. A missing optional sorts first, a shorter list that is
// a prefix of a longer one sorts first, and strings compare bytewise, so a byte above 0x7F sorts
// after ASCII letters.
TEST(GraphDiagnosticOrder, EveryFieldInTurnAbsentFirstPrefixFirst) {
  const auto d = [](std::string id, std::optional<std::uint64_t> ordinal, GraphDiagnosticKind kind,
                    std::optional<std::string> target, std::optional<std::string> fragment, Ids candidates,
                    Sections sections, std::string message) {
    return GraphDiagnostic{std::move(id),   ordinal, kind, std::move(target), std::move(fragment),
                           std::move(candidates), std::move(sections), std::move(message)};
  };
  using K = GraphDiagnosticKind;
  // Each is less than the next, decided by the field named.
  const std::vector<GraphDiagnostic> ordered = {
      d("a", std::nullopt, K::DependencyCycle, std::nullopt, std::nullopt, {"z"}, {}, "m"),  // absent ordinal
      d("a", 1, K::AmbiguousDocumentTarget, std::nullopt, std::nullopt, {}, {}, "m"),
      d("a", 1, K::UnresolvedHeadingTarget, std::nullopt, std::nullopt, {}, {}, "m"),      // kind
      d("a", 1, K::UnresolvedHeadingTarget, "", std::nullopt, {}, {}, "m"),                // target present
      d("a", 1, K::UnresolvedHeadingTarget, "t", std::nullopt, {}, {}, "m"),
      d("a", 1, K::UnresolvedHeadingTarget, "t", "", {}, {}, "m"),                         // fragment
      d("a", 1, K::UnresolvedHeadingTarget, "t", "", {"a"}, {}, "m"),                      // prefix first
      d("a", 1, K::UnresolvedHeadingTarget, "t", "", {"a", "b"}, {}, "m"),
      d("a", 1, K::UnresolvedHeadingTarget, "t", "", {"a", "b"}, {std::nullopt}, "m"),     // none first
      d("a", 1, K::UnresolvedHeadingTarget, "t", "", {"a", "b"}, {0}, "m"),
      d("a", 1, K::UnresolvedHeadingTarget, "t", "", {"a", "b"}, {0}, "n"),                // message
      d("a", 2, K::UnresolvedDocumentTarget, std::nullopt, std::nullopt, {}, {}, "a"),     // ordinal
      d("b", std::nullopt, K::UnresolvedDocumentTarget, std::nullopt, std::nullopt, {}, {}, "a"),
      d("\xC3\xA9", std::nullopt, K::UnresolvedDocumentTarget, std::nullopt, std::nullopt, {}, {}, "a"),  // bytewise
  };
  // Checking both directions for each adjacent pair catches equal elements as well as reversed
  // ones.
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_TRUE(ordered[i] < ordered[i + 1]) << i;
    EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
  }
}

// a depends on b and b on a. a's unresolved links have ordinals 1 and 3, and its dependency has
// ordinal 2. b's dependency resolves, so the only diagnostics are the cycle, filed under a, and
// a's two unresolved links.
TEST(GraphDiagnosticOrder, PerDocumentByOrdinalWithTheCycleFirst) {
  CorpusDocument a = task(kA, "a", Lifecycle::InProgress);
  CorpusDocument b = task(kB, "b", Lifecycle::InProgress);
  add_link(a, LinkSyntaxKind::Wikilink, "missing-1");
  add_dependency(a, "b");
  add_link(a, LinkSyntaxKind::Wikilink, "missing-2");
  add_dependency(b, "a");
  const MemoryGraph g = resolve_memory_graph(corpus_of({b, a}));
  ASSERT_EQ(g.diagnostics.size(), 3u);
  EXPECT_EQ(g.diagnostics[0].kind, GraphDiagnosticKind::DependencyCycle);
  EXPECT_EQ(g.diagnostics[0].document_identity, a.discovered.identity);
  EXPECT_EQ(g.diagnostics[1].link_ordinal, 1u);
  EXPECT_EQ(g.diagnostics[2].link_ordinal, 3u);
}

}  // namespace
}  // namespace vorlen::memory::graph
