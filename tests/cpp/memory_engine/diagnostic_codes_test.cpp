// Codes and remediation texts of every finding kind, and the report order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/engine/helpers/reporting/diagnostic_codes.hpp"
#include "memory/engine/helpers/reporting/diagnostic_order.hpp"
#include "support/panic.hpp"

namespace vorlen::memory::engine {
namespace {

// Remediation texts shared by several kinds. They are compared by exact string equality, so any
// change of wording in the classification tables must be made here too.
const std::string kGrammar =
    "Rename the document to the canonical timestamp, artifact prefix, and kebab-case grammar.";
const std::string kPlacement = "Move the source into its canonical task, knowledge, skill, or archive location.";
const std::string kUnsafe =
    "Use a regular file beneath the canonical memory root without symlinks or unsafe path components.";
const std::string kAccess = "Restore readable filesystem access and rerun memory validation.";
const std::string kCollision = "Rename one conflicting source so identities and portable names are unique.";
const std::string kTitle = "Start the document with one non-empty level-one Markdown title.";
const std::string kUnresolved = "Correct the authored target or add the missing canonical document or heading.";
const std::string kAmbiguous = "Use an exact canonical path or identity that resolves to one target.";
const std::string kCycle = "Remove the self-dependency or revise dependencies so the task graph is acyclic.";

// One expected classification. Its position in a table is the kind value it belongs to.
struct Expected {
  const char* code;
  std::string remediation;
};

TEST(DiagnosticCodes, DiscoveryKinds) {
  // Index i is kind i. Sixteen kinds map onto five codes: kinds 0, 1 and 11 give MEM002, kind 2
  // and kinds 9 and 10 give MEM007, kinds 3 to 8 give MEM001, kind 12 gives MEM008 and kinds 13 to
  // 15 give MEM009.
  const Expected expected[16] = {
      {"MEM002", kPlacement}, {"MEM002", kPlacement}, {"MEM007", kUnsafe},    {"MEM001", kGrammar},
      {"MEM001", kGrammar},   {"MEM001", kGrammar},   {"MEM001", kGrammar},   {"MEM001", kGrammar},
      {"MEM001", kGrammar},   {"MEM007", kUnsafe},    {"MEM007", kUnsafe},    {"MEM002", kPlacement},
      {"MEM008", kAccess},    {"MEM009", kCollision}, {"MEM009", kCollision}, {"MEM009", kCollision},
  };
  // kind is a uint8_t, so it is streamed as int(kind); otherwise a failure message would print it
  // as a character rather than a number.
  for (std::uint8_t kind = 0; kind < 16; ++kind) {
    const auto found = diagnostics::discovery_classification(kind);
    EXPECT_EQ(found.code, expected[kind].code) << int(kind);
    EXPECT_EQ(found.remediation, expected[kind].remediation) << int(kind);
  }
  // The first value past the last kind must panic rather than fall back to some classification.
  // Adding a kind therefore means growing the table, the loop bound and this probe together.
  EXPECT_THROW(diagnostics::discovery_classification(16), support::Panic);
}

TEST(DiagnosticCodes, CorpusKindsAreAllContentFindings) {
  // Every corpus kind shares MEM003 and differs only in remediation. Kind 0 reuses the access text
  // of discovery kind 12, and kinds 3 and 4 share the title text.
  const std::string expected[6] = {
      kAccess,
      "Stop concurrent source modification and rerun memory validation.",
      "Encode the memory document as valid UTF-8.",
      kTitle,
      kTitle,
      "Keep one level-one title and convert later headings to subordinate levels.",
  };
  for (std::uint8_t kind = 0; kind < 6; ++kind) {
    const auto found = diagnostics::corpus_classification(kind);
    EXPECT_EQ(found.code, "MEM003") << int(kind);
    EXPECT_EQ(found.remediation, expected[kind]) << int(kind);
  }
  EXPECT_THROW(diagnostics::corpus_classification(6), support::Panic);
}

TEST(DiagnosticCodes, GraphKinds) {
  // Graph kinds pair up by code: kinds 0 and 2 give MEM004, kinds 1 and 3 give MEM005, and kinds 4
  // and 5 give MEM006.
  const Expected expected[6] = {{"MEM004", kUnresolved}, {"MEM005", kAmbiguous}, {"MEM004", kUnresolved},
                                {"MEM005", kAmbiguous},  {"MEM006", kCycle},     {"MEM006", kCycle}};
  for (std::uint8_t kind = 0; kind < 6; ++kind) {
    const auto found = diagnostics::graph_classification(kind);
    EXPECT_EQ(found.code, expected[kind].code) << int(kind);
    EXPECT_EQ(found.remediation, expected[kind].remediation) << int(kind);
  }
  EXPECT_THROW(diagnostics::graph_classification(6), support::Panic);
}

// Builds a finding with an empty remediation. The braces fill MemoryDiagnostic positionally as
// code, path, line, column, message, remediation, so they must follow that member order.
MemoryDiagnostic finding(std::string path, std::optional<std::uint64_t> line, std::optional<std::uint64_t> column,
                         std::string_view code, std::string message) {
  return MemoryDiagnostic{code, std::move(path), line, column, std::move(message), ""};
}

// Sorts a copy and renders each finding as "path line column code message", with "-" for an absent
// line or column. The expected list can then be read straight off as the sort key.
std::vector<std::string> order(std::vector<MemoryDiagnostic> list) {
  diagnostics::sort(list);
  std::vector<std::string> out;
  for (const auto& d : list) {
    out.push_back(d.path + " " + (d.line ? std::to_string(*d.line) : "-") + " " +
                  (d.column ? std::to_string(*d.column) : "-") + " " + std::string(d.code) + " " + d.message);
  }
  return out;
}

TEST(DiagnosticOrder, PathThenLineThenColumnThenCodeThenMessage) {
  const auto sorted = order({
      finding(".ai/b.md", 3, 0, "MEM004", "graph"),
      finding(".ai/b.md", 1, 0, "MEM003", "content"),
      finding(".ai/b.md", std::nullopt, std::nullopt, "MEM002", "discovery"),
      finding(".ai/b.md", 7, 0, "MEM005", "ambiguous"),
      finding(".ai/b.md", 7, 0, "MEM004", "unresolved"),
      finding(".ai/b.md", 7, std::nullopt, "MEM006", "no column"),
      finding(".ai/b.md", 7, 0, "MEM004", "another"),
      finding(".ai/a.md", 9, 0, "MEM004", "earlier path"),
      finding(".ai/b", 9, 0, "MEM004", "proper prefix"),
      finding(".ai/\xC3\xA9.md", 1, 0, "MEM003", "non-ASCII path"),
      finding(".ai/z.md", 1, 0, "MEM003", "ASCII path"),
      finding(".ai/b.md", 10, 0, "MEM004", "line ten"),
  });
  EXPECT_EQ(sorted, (std::vector<std::string>{
                        ".ai/a.md 9 0 MEM004 earlier path",
                        ".ai/b 9 0 MEM004 proper prefix",
                        ".ai/b.md - - MEM002 discovery",
                        ".ai/b.md 1 0 MEM003 content",
                        ".ai/b.md 3 0 MEM004 graph",
                        ".ai/b.md 7 - MEM006 no column",
                        ".ai/b.md 7 0 MEM004 another",
                        ".ai/b.md 7 0 MEM004 unresolved",
                        ".ai/b.md 7 0 MEM005 ambiguous",
                        ".ai/b.md 10 0 MEM004 line ten",
                        ".ai/z.md 1 0 MEM003 ASCII path",
                        ".ai/\xC3\xA9.md 1 0 MEM003 non-ASCII path",
                    }));
}

TEST(DiagnosticOrder, EqualFindingsKeepTheirOrder) {
  // The three findings agree on every sort field and differ only in remediation, which is not part
  // of the key. Keeping "first", "second", "third" in place requires a stable sort.
  std::vector<MemoryDiagnostic> list = {finding("p", 1, 0, "MEM004", "m"), finding("p", 1, 0, "MEM004", "m"),
                                        finding("p", 1, 0, "MEM004", "m")};
  list[0].remediation = "first";
  list[1].remediation = "second";
  list[2].remediation = "third";
  diagnostics::sort(list);
  EXPECT_EQ(list[0].remediation, "first");
  EXPECT_EQ(list[1].remediation, "second");
  EXPECT_EQ(list[2].remediation, "third");
  // An empty list is valid input and stays empty.
  std::vector<MemoryDiagnostic> empty;
  diagnostics::sort(empty);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace vorlen::memory::engine
