// The code and remediation text of every kind of memory finding.
#include "memory/engine/helpers/reporting/diagnostic_codes.hpp"

#include <array>
#include <string>

#include "support/panic.hpp"

namespace vorlen::memory::engine::diagnostics {
namespace {

constexpr Classification kNameGrammar{kMem001, kRenameToCanonicalGrammar};
constexpr Classification kPlacement{kMem002, kMoveToCanonicalLocation};
constexpr Classification kUnresolved{kMem004, kCorrectTarget};
constexpr Classification kAmbiguous{kMem005, kUseExactTarget};
constexpr Classification kCycle{kMem006, kMakeAcyclic};
constexpr Classification kUnsafeEntry{kMem007, kUseRegularFile};
constexpr Classification kFilesystem{kMem008, kRestoreAccess};
constexpr Classification kCollision{kMem009, kRenameConflict};

constexpr std::array<Classification, 16> kByDiscoveryKind = {
    kPlacement,    // 0 Markdown file directly in the memory root
    kPlacement,    // 1 entry outside the canonical tree
    kUnsafeEntry,  // 2 non-UTF-8 component or path not repository-relative
    kNameGrammar,  // 3 no ".md" or no "__"
    kNameGrammar,  // 4 malformed or impossible timestamp
    kNameGrammar,  // 5 note or decision without its prefix
    kNameGrammar,  // 6 task without a category prefix
    kNameGrammar,  // 7 malformed slug or skill name
    kNameGrammar,  // 8 skill name that is a reserved device name
    kUnsafeEntry,  // 9 symbolic link
    kUnsafeEntry,  // 10 not a directory or not a regular file
    kPlacement,    // 11 skill bundle without a regular SKILL.md
    kFilesystem,   // 12 file-system failure
    kCollision,    // 13 identity collision
    kCollision,    // 14 basename collision
    kCollision,    // 15 paths that differ only by case
};

constexpr std::array<Classification, 6> kByCorpusKind = {
    Classification{kMem003, kRestoreAccess},               // 0 unreadable after discovery
    Classification{kMem003, kStopConcurrentModification},  // 1 changed after discovery
    Classification{kMem003, kEncodeUtf8},                  // 2 not valid UTF-8
    Classification{kMem003, kStartWithTitle},              // 3 no non-empty level-one title
    Classification{kMem003, kStartWithTitle},              // 4 first heading not level one
    Classification{kMem003, kKeepOneTitle},                // 5 more than one level-one heading
};

constexpr std::array<Classification, 6> kByGraphKind = {
    kUnresolved,  // 0 UnresolvedDocumentTarget
    kAmbiguous,   // 1 AmbiguousDocumentTarget
    kUnresolved,  // 2 UnresolvedHeadingTarget
    kAmbiguous,   // 3 AmbiguousHeadingTarget
    kCycle,       // 4 SelfDependency
    kCycle,       // 5 DependencyCycle
};

template <std::size_t N>
Classification lookup(const std::array<Classification, N>& table, std::uint8_t kind, const char* origin) {
  // The corpus side produces only kinds these tables hold.
  if (kind >= N) support::panic(std::string("unknown ") + origin + " diagnostic kind " + std::to_string(kind));
  return table[kind];
}

}  // namespace

Classification discovery_classification(std::uint8_t kind) { return lookup(kByDiscoveryKind, kind, "discovery"); }
Classification corpus_classification(std::uint8_t kind) { return lookup(kByCorpusKind, kind, "corpus"); }
Classification graph_classification(std::uint8_t kind) { return lookup(kByGraphKind, kind, "graph"); }

}  // namespace vorlen::memory::engine::diagnostics
