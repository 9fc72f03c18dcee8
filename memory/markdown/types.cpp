// The fixed texts of the Markdown model's enumerations.
#include "memory/markdown/types.hpp"

#include <array>
#include <utility>

namespace vorlen::memory::markdown {
namespace {

// Indexed by the value of SemanticKind: entry i is the text of the enumerator whose value is i.
// Its order must therefore follow the enumeration from 0 to 24. For example, index 16 is
// "exit-gate" for ExitGate.
constexpr std::array<std::string_view, 25> kSemanticNames = {
    "status",       "context",    "background", "objective",      "goal",      "principles", "contract",
    "constraints",  "boundaries", "phase",      "stage",          "milestone", "checkpoint", "testing",
    "verification", "acceptance", "exit-gate",  "evidence",       "outcome",   "risks",      "open-questions",
    "deferred",     "non-goals",  "relationships", "supersession",
};

// These slugs are accepted only when reading. semantic_kind_text never produces them, so "goals"
// reads as Goal but Goal is written back as "goal".
constexpr std::array<std::pair<std::string_view, SemanticKind>, 8> kSemanticAliases = {{
    {"why-this-document-exists", SemanticKind::Objective},
    {"goals", SemanticKind::Goal},
    {"testing-and-verification", SemanticKind::Testing},
    {"acceptance-criteria", SemanticKind::Acceptance},
    {"exit-criteria", SemanticKind::ExitGate},
    {"open-question", SemanticKind::OpenQuestions},
    {"risk", SemanticKind::Risks},
    {"non-goal", SemanticKind::NonGoals},
}};

// Indexed by the value of RelationshipKind, 0 (Related) to 5 (Documents), in the same order as the
// enumeration.
constexpr std::array<std::string_view, 6> kRelationshipTexts = {
    "related", "depends-on", "supersedes", "discovered-from", "implements", "documents",
};

}  // namespace

std::string_view link_syntax_kind_text(LinkSyntaxKind kind) {
  switch (kind) {
    case LinkSyntaxKind::Markdown: return "markdown";
    case LinkSyntaxKind::ExternalUrl: return "external-url";
    case LinkSyntaxKind::Wikilink: return "wikilink";
    case LinkSyntaxKind::Embed: return "embed";
  }
  // Reached only for a value outside the four enumerators, which gives an empty text.
  return {};
}

std::string_view semantic_kind_text(SemanticKind kind) {
  const auto value = static_cast<std::size_t>(kind);
  // None is 255, past the 25 entries, so it takes the empty branch instead of indexing out of
  // range.
  return value < kSemanticNames.size() ? kSemanticNames[value] : std::string_view{};
}

// Canonical names are tried before aliases. Both comparisons are exact and case-sensitive, so
// "Goals" gives None. The cast back to the enumeration depends on the table order.
SemanticKind semantic_kind_from_slug(std::string_view slug) {
  for (std::size_t i = 0; i < kSemanticNames.size(); ++i) {
    if (kSemanticNames[i] == slug) return static_cast<SemanticKind>(i);
  }
  for (const auto& [alias, kind] : kSemanticAliases) {
    if (alias == slug) return kind;
  }
  return SemanticKind::None;
}

std::string_view list_item_kind_text(ListItemKind kind) {
  // Any value other than Ordered reads as "unordered".
  return kind == ListItemKind::Ordered ? "ordered" : "unordered";
}

// The stored number is the opposite of the enumerator's value: Ordered is 0 in the enumeration but
// is stored as 1.
std::uint8_t list_item_kind_number(ListItemKind kind) { return kind == ListItemKind::Ordered ? 1 : 0; }

std::string_view checkbox_state_text(CheckboxState state) {
  switch (state) {
    case CheckboxState::Open: return "open";
    case CheckboxState::Done: return "done";
    case CheckboxState::Skipped: return "skipped";
    case CheckboxState::Custom: return "custom";
  }
  return {};
}

std::string_view relationship_kind_text(RelationshipKind kind) {
  const auto value = static_cast<std::size_t>(kind);
  return value < kRelationshipTexts.size() ? kRelationshipTexts[value] : std::string_view{};
}

RelationshipKind relationship_kind_from_key(std::string_view key) {
  // A linear search whose cast back to the enumeration depends on the table following
  // RelationshipKind's order. Matching is exact, so "Depends-On" gives None.
  for (std::size_t i = 0; i < kRelationshipTexts.size(); ++i) {
    if (kRelationshipTexts[i] == key) return static_cast<RelationshipKind>(i);
  }
  return RelationshipKind::None;
}

}  // namespace vorlen::memory::markdown
