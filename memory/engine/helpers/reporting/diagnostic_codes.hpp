// The code and remediation text of every kind of memory finding.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorlen::memory::engine::diagnostics {

inline constexpr std::string_view kMem001 = "MEM001";  // file-name grammar
inline constexpr std::string_view kMem002 = "MEM002";  // place in the tree
inline constexpr std::string_view kMem003 = "MEM003";  // document content
inline constexpr std::string_view kMem004 = "MEM004";  // unresolved targets
inline constexpr std::string_view kMem005 = "MEM005";  // ambiguous targets
inline constexpr std::string_view kMem006 = "MEM006";  // self-dependency and cycles
inline constexpr std::string_view kMem007 = "MEM007";  // links, non-regular files, non-portable paths
inline constexpr std::string_view kMem008 = "MEM008";  // file-system failures
inline constexpr std::string_view kMem009 = "MEM009";  // collisions

inline constexpr std::string_view kRenameToCanonicalGrammar =
    "Rename the document to the canonical timestamp, artifact prefix, and kebab-case grammar.";
inline constexpr std::string_view kMoveToCanonicalLocation =
    "Move the source into its canonical task, knowledge, skill, or archive location.";
inline constexpr std::string_view kCorrectTarget =
    "Correct the authored target or add the missing canonical document or heading.";
inline constexpr std::string_view kUseExactTarget =
    "Use an exact canonical path or identity that resolves to one target.";
inline constexpr std::string_view kMakeAcyclic =
    "Remove the self-dependency or revise dependencies so the task graph is acyclic.";
inline constexpr std::string_view kUseRegularFile =
    "Use a regular file beneath the canonical memory root without symlinks or unsafe path components.";
inline constexpr std::string_view kRestoreAccess = "Restore readable filesystem access and rerun memory validation.";
inline constexpr std::string_view kRenameConflict =
    "Rename one conflicting source so identities and portable names are unique.";
// Document content, by problem.
inline constexpr std::string_view kStopConcurrentModification =
    "Stop concurrent source modification and rerun memory validation.";
inline constexpr std::string_view kEncodeUtf8 = "Encode the memory document as valid UTF-8.";
inline constexpr std::string_view kStartWithTitle = "Start the document with one non-empty level-one Markdown title.";
inline constexpr std::string_view kKeepOneTitle =
    "Keep one level-one title and convert later headings to subordinate levels.";

// Both texts are static constants.
struct Classification {
  std::string_view code;
  std::string_view remediation;
};

// A discovery diagnostic kind, 0 to 15.
Classification discovery_classification(std::uint8_t kind);
// A corpus diagnostic kind, 0 to 5; always MEM003.
Classification corpus_classification(std::uint8_t kind);
// A graph diagnostic kind, 0 to 5.
Classification graph_classification(std::uint8_t kind);

}  // namespace vorlen::memory::engine::diagnostics
