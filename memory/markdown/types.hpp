// Enumerations of the Markdown model: link syntax, heading kinds, list items, checkboxes, relationships, code blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlen::memory::markdown {

enum class LinkSyntaxKind : std::uint8_t { Markdown = 0, ExternalUrl = 1, Wikilink = 2, Embed = 3 };

// What a heading's wording says it is about; 255 stands for "none".
enum class SemanticKind : std::uint8_t {
  Status = 0,
  Context = 1,
  Background = 2,
  Objective = 3,
  Goal = 4,
  Principles = 5,
  Contract = 6,
  Constraints = 7,
  Boundaries = 8,
  Phase = 9,
  Stage = 10,
  Milestone = 11,
  Checkpoint = 12,
  Testing = 13,
  Verification = 14,
  Acceptance = 15,
  ExitGate = 16,
  Evidence = 17,
  Outcome = 18,
  Risks = 19,
  OpenQuestions = 20,
  Deferred = 21,
  NonGoals = 22,
  Relationships = 23,
  Supersession = 24,
  None = 255,
};

// Declared ordered first; the index stores 1 for ordered and 0 for unordered
// (see list_item_kind_number), never the enumerator's value.
enum class ListItemKind : std::uint8_t { Ordered = 0, Unordered = 1 };

enum class CheckboxState : std::uint8_t { Open = 0, Done = 1, Skipped = 2, Custom = 3 };

// The relationship a list item's leading key names; 255 stands for "none".
enum class RelationshipKind : std::uint8_t {
  Related = 0,
  DependsOn = 1,
  Supersedes = 2,
  DiscoveredFrom = 3,
  Implements = 4,
  Documents = 5,
  None = 255,
};

enum class MarkdownCodeBlockKind : std::uint8_t { Fenced = 0, Indented = 1 };

// "markdown", "external-url", "wikilink", "embed".
std::string_view link_syntax_kind_text(LinkSyntaxKind kind);
// "status", ..., "supersession"; empty for None.
std::string_view semantic_kind_text(SemanticKind kind);
// The kind whose name or alias equals a slug exactly, else None.
SemanticKind semantic_kind_from_slug(std::string_view slug);
// "ordered", "unordered".
std::string_view list_item_kind_text(ListItemKind kind);
// The number the index stores: 1 for ordered, 0 for unordered.
std::uint8_t list_item_kind_number(ListItemKind kind);
// "open", "done", "skipped", "custom".
std::string_view checkbox_state_text(CheckboxState state);
// "related", "depends-on", ...; empty for None.
std::string_view relationship_kind_text(RelationshipKind kind);
// The kind whose text equals the key exactly, case included, else None.
RelationshipKind relationship_kind_from_key(std::string_view key);

}  // namespace vorlen::memory::markdown
