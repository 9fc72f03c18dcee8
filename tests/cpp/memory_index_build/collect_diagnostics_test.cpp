// Collecting discovery, corpus and graph findings as coded diagnostics placed at their lines and sorted.
#include <gtest/gtest.h>

#include <sstream>

#include "memory/engine/helpers/reporting/collect_diagnostics.hpp"
#include "tests/cpp/memory_index_build/index_fixture.hpp"

namespace vorlen::memory::engine {
namespace {

std::string render(const MemoryDiagnostic& d) {
  std::ostringstream out;
  out << d.code << " " << d.path << " " << (d.line ? std::to_string(*d.line) : "-") << ":"
      << (d.column ? std::to_string(*d.column) : "-") << " " << d.message << " / " << d.remediation;
  return out.str();
}

// Keeps list order, so comparing the rendered lists also checks the order collect produces.
std::vector<std::string> render(const std::vector<MemoryDiagnostic>& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(render(d));
  return out;
}

// Names the document by identity and the link by ordinal; an ordinal of nullopt means the finding
// points at no link.
graph::GraphDiagnostic finding(std::string identity, std::optional<std::uint64_t> ordinal,
                               graph::GraphDiagnosticKind kind, std::string message) {
  graph::GraphDiagnostic d;
  d.document_identity = std::move(identity);
  d.link_ordinal = ordinal;
  d.kind = kind;
  d.message = std::move(message);
  return d;
}

TEST(CollectDiagnostics, CodesPositionsAndOrder) {
  markdown::ParsedMarkdown parsed;
  markdown::MarkdownLink first, second;
  first.ordinal = 1;
  first.source_line = 3;
  second.ordinal = 2;
  second.source_line = 7;
  parsed.links = {first, second};

  corpus::MemoryCorpus corpus;
  corpus.documents.push_back(testing::document("task:A", ".ai/tasks/a.md", parsed));
  // task:B has no parse, so its findings can only be reported without a position.
  corpus.documents.push_back(testing::document("task:B", ".ai/tasks/b.md", std::nullopt));
  corpus.discovery_diagnostics = {{".ai/stray.md", "markdown file in memory root", 0},
                                  {".ai/tasks/a.md", "collision", 13}};
  corpus.corpus_diagnostics = {{".ai/tasks/a.md", "document content is not valid UTF-8", 2}};

  graph::MemoryGraph graph;
  // Ordinal 9 matches no link of task:A, and task:Z matches no document, so both are expected with
  // no position, task:Z under its identity in place of a path.
  graph.diagnostics = {
      finding("task:A", 2, graph::GraphDiagnosticKind::AmbiguousDocumentTarget, "ambiguous"),
      finding("task:A", 2, graph::GraphDiagnosticKind::UnresolvedDocumentTarget, "unresolved"),
      finding("task:A", 1, graph::GraphDiagnosticKind::UnresolvedHeadingTarget, "heading"),
      finding("task:A", 9, graph::GraphDiagnosticKind::UnresolvedDocumentTarget, "no such link"),
      finding("task:B", std::nullopt, graph::GraphDiagnosticKind::DependencyCycle, "cycle"),
      finding("task:Z", 1, graph::GraphDiagnosticKind::SelfDependency, "unknown document"),
  };

  const std::string utf8 = "Encode the memory document as valid UTF-8.";
  const std::string correct = "Correct the authored target or add the missing canonical document or heading.";
  // The expected list is ordered by path, then by position with missing positions first, then by
  // code: the two 7:0 entries come out MEM004 before MEM005 although the ambiguous finding was
  // given first. Discovery kinds 0 and 13 become MEM002 and MEM009, the corpus finding MEM003 at
  // 1:0, both unresolved kinds MEM004, and cycle and self-dependency MEM006.
  EXPECT_EQ(render(diagnostics::collect(corpus, graph)),
            (std::vector<std::string>{
                "MEM002 .ai/stray.md -:- markdown file in memory root / Move the source into its canonical task, "
                "knowledge, skill, or archive location.",
                "MEM004 .ai/tasks/a.md -:- no such link / " + correct,
                "MEM009 .ai/tasks/a.md -:- collision / Rename one conflicting source so identities and portable names "
                "are unique.",
                "MEM003 .ai/tasks/a.md 1:0 document content is not valid UTF-8 / " + utf8,
                "MEM004 .ai/tasks/a.md 3:0 heading / " + correct,
                "MEM004 .ai/tasks/a.md 7:0 unresolved / " + correct,
                "MEM005 .ai/tasks/a.md 7:0 ambiguous / Use an exact canonical path or identity that resolves to one "
                "target.",
                "MEM006 .ai/tasks/b.md -:- cycle / Remove the self-dependency or revise dependencies so the task graph "
                "is acyclic.",
                "MEM006 task:Z -:- unknown document / Remove the self-dependency or revise dependencies so the task "
                "graph is acyclic.",
            }));

  // With no documents and no findings, nothing is collected.
  EXPECT_TRUE(diagnostics::collect(corpus::MemoryCorpus{}, graph::MemoryGraph{}).empty());
}

TEST(CollectDiagnostics, CorpusRemediationFollowsTheProblem) {
  // Corpus problem kinds 0 to 5, each paired with the remediation it must get; kinds 3 and 4 share
  // one.
  const std::pair<std::uint8_t, std::string_view> cases[] = {
      {0, "Restore readable filesystem access and rerun memory validation."},
      {1, "Stop concurrent source modification and rerun memory validation."},
      {2, "Encode the memory document as valid UTF-8."},
      {3, "Start the document with one non-empty level-one Markdown title."},
      {4, "Start the document with one non-empty level-one Markdown title."},
      {5, "Keep one level-one title and convert later headings to subordinate levels."},
  };
  for (const auto& [kind, remediation] : cases) {
    const MemoryDiagnostic d = diagnostics::corpus_diagnostic({"p.md", "m", kind});
    EXPECT_EQ(d.code, "MEM003");
    // The kind is streamed as int, so a failure shows a number and not a raw byte.
    EXPECT_EQ(d.remediation, remediation) << int(kind);
    EXPECT_EQ(d.line, 1u);
    EXPECT_EQ(d.column, 0u);
  }
}

TEST(CollectDiagnostics, LaterDocumentOfOneIdentitySuppliesTheLocation) {
  markdown::ParsedMarkdown parsed;
  markdown::MarkdownLink l;
  l.ordinal = 1;
  l.source_line = 4;
  parsed.links = {l};
  corpus::MemoryCorpus corpus;
  corpus.documents.push_back(testing::document("note:A", ".ai/one.md", std::nullopt));
  corpus.documents.push_back(testing::document("note:A", ".ai/two.md", parsed));
  graph::MemoryGraph graph;
  graph.diagnostics = {finding("note:A", 1, graph::GraphDiagnosticKind::UnresolvedDocumentTarget, "x")};
  const auto collected = diagnostics::collect(corpus, graph);
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0].path, ".ai/two.md");
  EXPECT_EQ(collected[0].line, 4u);
}

}  // namespace
}  // namespace vorlen::memory::engine
