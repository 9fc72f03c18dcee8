// The catalogue of the twenty documented relations of the index.
#include "memory/engine/helpers/reporting/schema_metadata.hpp"

#include <string>

namespace vorlen::memory::engine::schema_metadata {
namespace {

// Relations that show the same columns share one list.

constexpr MemorySchemaColumn kDocumentColumns[] = {
    {"identity", "VARCHAR", "Stable document identity.", false},
    {"artifact_kind", "VARCHAR", "Task, note, decision, or skill.", false},
    {"task_category", "VARCHAR", "Filename-derived task category.", true},
    {"lifecycle", "VARCHAR", "Path-derived task lifecycle.", true},
    {"archive_state", "VARCHAR", "Active or archived source ownership.", false},
    {"repository_relative_path", "VARCHAR", "Canonical repository-relative path.", false},
    {"filesystem_path", "VARCHAR", "Native filesystem path.", false},
    {"basename", "VARCHAR", "Canonical source basename.", false},
    {"slug", "VARCHAR", "Validated source slug.", false},
    {"creation_timestamp", "VARCHAR", "Filename-derived UTC timestamp.", true},
    {"content_sha256", "VARCHAR", "Complete source content hash.", false},
    {"byte_size", "UBIGINT", "Source size in bytes.", false},
    {"modified_at_ns", "HUGEINT", "Filesystem modification time in Unix nanoseconds.", false},
    {"changed_at_ns", "HUGEINT", "Filesystem change time in Unix nanoseconds when available.", true},
    {"git_tracking", "VARCHAR", "Git visibility classification.", false},
    {"parse_status", "VARCHAR", "Valid or invalid Markdown parse status.", false},
    {"diagnostic_count", "UBIGINT", "Document corpus diagnostic count.", false},
    {"raw_markdown", "VARCHAR", "Complete source Markdown when valid.", true},
    {"plain_text", "VARCHAR", "Normalized document text when valid.", true},
    {"title", "VARCHAR", "Level-one Markdown title when valid.", true},
};

// One row per section. The heading, semantic and phase fields carry the final flag true, in line
// with the relation covering preambles as well as headed sections, while heading_path here is
// flagged true although the list-item lists flag it false. Offsets follow the source bytes:
// start_byte is inclusive and end_byte exclusive, so a section from byte 120 to byte 180 covers 60
// bytes; start_line and end_line are one-based.
constexpr MemorySchemaColumn kSectionColumns[] = {
    {"document_identity", "VARCHAR", "Owning document identity.", false},
    {"ordinal", "UBIGINT", "Stable section ordinal within the document.", false},
    {"heading_ordinal", "UBIGINT", "Owning heading ordinal.", true},
    {"heading_level", "UTINYINT", "Markdown heading level.", true},
    {"heading_text", "VARCHAR", "Heading text.", true},
    {"heading_slug", "VARCHAR", "Normalized heading slug.", true},
    {"heading_path", "VARCHAR", "Ordered heading ancestry.", true},
    {"semantic_kind", "VARCHAR", "Recognized semantic heading kind.", true},
    {"phase_key", "VARCHAR", "Recognized phase identifier.", true},
    {"phase_title", "VARCHAR", "Recognized phase title.", true},
    {"raw_markdown", "VARCHAR", "Exact section Markdown.", false},
    {"plain_text", "VARCHAR", "Normalized section text.", false},
    {"start_byte", "UBIGINT", "Inclusive source byte offset.", false},
    {"end_byte", "UBIGINT", "Exclusive source byte offset.", false},
    {"start_line", "UBIGINT", "One-based source start line.", false},
    {"end_line", "UBIGINT", "One-based source end line.", false},
};

// One row per list item; parent_ordinal and section_ordinal point at other rows of the same
// document by ordinal and are flagged true where an item may have no parent or section.
// kCheckboxColumns repeats these nineteen entries in the same order after two owner columns, so
// adding, removing or reordering a column here needs the matching change there for the two
// relations to stay aligned.
constexpr MemorySchemaColumn kListItemColumns[] = {
    {"document_identity", "VARCHAR", "Owning document identity.", false},
    {"ordinal", "UBIGINT", "Stable item ordinal within the document.", false},
    {"section_ordinal", "UBIGINT", "Owning section ordinal.", true},
    {"parent_ordinal", "UBIGINT", "Parent list-item ordinal.", true},
    {"kind", "VARCHAR", "Ordered or unordered list kind.", false},
    {"nesting_depth", "UBIGINT", "Zero-based list nesting depth.", false},
    {"ordered_number", "UBIGINT", "Authored ordered-list number.", true},
    {"heading_path", "VARCHAR", "Ordered heading ancestry.", false},
    {"raw_markdown", "VARCHAR", "Exact item Markdown.", false},
    {"plain_text", "VARCHAR", "Normalized item text.", false},
    {"source_line", "UBIGINT", "One-based source line.", false},
    {"start_byte", "UBIGINT", "Inclusive source byte offset.", false},
    {"end_byte", "UBIGINT", "Exclusive source byte offset.", false},
    {"start_line", "UBIGINT", "One-based source start line.", false},
    {"end_line", "UBIGINT", "One-based source end line.", false},
    {"checkbox_raw", "VARCHAR", "Authored checkbox marker.", true},
    {"checkbox_state", "VARCHAR", "Normalized checkbox state.", true},
    {"leading_key", "VARCHAR", "Normalized leading list key.", true},
    {"relationship_kind", "VARCHAR", "Recognized relationship kind.", true},
};

// Twenty columns shared by memory.links and memory.broken_links. The resolved_* pair is flagged
// true, as is relationship_kind, while resolution_status and explicit are not.
// kRelationshipColumns and kDependencyColumns repeat these twenty names in this order behind two
// source columns, with their own descriptions, so a change to this list needs the same change in
// both of them.
constexpr MemorySchemaColumn kLinkColumns[] = {
    {"document_identity", "VARCHAR", "Owning document identity.", false},
    {"ordinal", "UBIGINT", "Stable link ordinal within the document.", false},
    {"section_ordinal", "UBIGINT", "Owning section ordinal.", true},
    {"list_item_ordinal", "UBIGINT", "Owning list-item ordinal.", true},
    {"syntax_kind", "VARCHAR", "Markdown, URL, wikilink, or embed syntax.", false},
    {"target", "VARCHAR", "Authored link target.", false},
    {"alias", "VARCHAR", "Authored wikilink alias.", true},
    {"display_text", "VARCHAR", "Authored display text.", true},
    {"heading_fragment", "VARCHAR", "Authored target heading fragment.", true},
    {"resolved_document_identity", "VARCHAR", "Resolved target document identity.", true},
    {"resolved_section_ordinal", "UBIGINT", "Resolved target section ordinal.", true},
    {"resolution_status", "VARCHAR", "Resolved, unresolved, ambiguous, or external.", false},
    {"relationship_kind", "VARCHAR", "Recognized relationship kind.", true},
    {"explicit", "BOOLEAN", "Whether the edge was explicitly authored.", false},
    {"raw_source", "VARCHAR", "Exact authored link source.", false},
    {"source_line", "UBIGINT", "One-based source line.", false},
    {"start_byte", "UBIGINT", "Inclusive source byte offset.", false},
    {"end_byte", "UBIGINT", "Exclusive source byte offset.", false},
    {"start_line", "UBIGINT", "One-based source start line.", false},
    {"end_line", "UBIGINT", "One-based source end line.", false},
};

// One row per authored tag, with the same ordinal, source_line and byte and line range columns as
// links; only section_ordinal is flagged true.
constexpr MemorySchemaColumn kTagColumns[] = {
    {"document_identity", "VARCHAR", "Owning document identity.", false},
    {"ordinal", "UBIGINT", "Stable tag ordinal within the document.", false},
    {"section_ordinal", "UBIGINT", "Owning section ordinal.", true},
    {"name", "VARCHAR", "Normalized tag name.", false},
    {"raw_source", "VARCHAR", "Exact authored tag source.", false},
    {"source_line", "UBIGINT", "One-based source line.", false},
    {"start_byte", "UBIGINT", "Inclusive source byte offset.", false},
    {"end_byte", "UBIGINT", "Exclusive source byte offset.", false},
    {"start_line", "UBIGINT", "One-based source start line.", false},
    {"end_line", "UBIGINT", "One-based source end line.", false},
};

// Rows are owned through skill_identity rather than document_identity, and besides the file facts
// shared with documents they carry the two BOOLEAN columns archived and install_eligible, both
// flagged false.
constexpr MemorySchemaColumn kSkillFileColumns[] = {
    {"skill_identity", "VARCHAR", "Owning skill document identity.", false},
    {"repository_relative_path", "VARCHAR", "Canonical repository-relative path.", false},
    {"filesystem_path", "VARCHAR", "Native filesystem path.", false},
    {"bundle_relative_path", "VARCHAR", "Path relative to the skill bundle root.", false},
    {"content_sha256", "VARCHAR", "Complete support-file content hash.", false},
    {"byte_size", "UBIGINT", "Support-file size in bytes.", false},
    {"modified_at_ns", "HUGEINT", "Filesystem modification time in Unix nanoseconds.", false},
    {"changed_at_ns", "HUGEINT", "Filesystem change time in Unix nanoseconds when available.", true},
    {"git_tracking", "VARCHAR", "Git visibility classification.", false},
    {"archived", "BOOLEAN", "Whether the owning bundle is archived.", false},
    {"install_eligible", "BOOLEAN", "Whether this file is eligible for installation.", false},
};

// Here section_ordinal is flagged false, since each row is itself a section, while the title and
// every heading and phase field may be flagged true; the columns stop at start_line and end_line,
// with no byte offsets.
constexpr MemorySchemaColumn kPhaseColumns[] = {
    {"document_identity", "VARCHAR", "Owning task identity.", false},
    {"document_title", "VARCHAR", "Owning task title.", true},
    {"section_ordinal", "UBIGINT", "Phase section ordinal.", false},
    {"semantic_kind", "VARCHAR", "Phase-like semantic heading kind.", true},
    {"phase_key", "VARCHAR", "Recognized phase identifier.", true},
    {"phase_title", "VARCHAR", "Recognized phase title.", true},
    {"heading_text", "VARCHAR", "Phase heading text.", true},
    {"heading_path", "VARCHAR", "Ordered heading ancestry.", true},
    {"raw_markdown", "VARCHAR", "Exact phase Markdown.", false},
    {"plain_text", "VARCHAR", "Normalized phase text.", false},
    {"start_line", "UBIGINT", "One-based source start line.", false},
    {"end_line", "UBIGINT", "One-based source end line.", false},
};

// Twenty-one columns: artifact_kind and lifecycle of the owning document, then the nineteen
// list-item columns in their order. lifecycle is flagged true because only tasks fill it, per its
// description.
constexpr MemorySchemaColumn kCheckboxColumns[] = {
    {"artifact_kind", "VARCHAR", "Owning document artifact kind.", false},
    {"lifecycle", "VARCHAR", "Owning task lifecycle when applicable.", true},
    {"document_identity", "VARCHAR", "Owning document identity.", false},
    {"ordinal", "UBIGINT", "Stable item ordinal within the document.", false},
    {"section_ordinal", "UBIGINT", "Owning section ordinal.", true},
    {"parent_ordinal", "UBIGINT", "Parent list-item ordinal.", true},
    {"kind", "VARCHAR", "Ordered or unordered list kind.", false},
    {"nesting_depth", "UBIGINT", "Zero-based list nesting depth.", false},
    {"ordered_number", "UBIGINT", "Authored ordered-list number.", true},
    {"heading_path", "VARCHAR", "Ordered heading ancestry.", false},
    {"raw_markdown", "VARCHAR", "Exact item Markdown.", false},
    {"plain_text", "VARCHAR", "Normalized item text.", false},
    {"source_line", "UBIGINT", "One-based source line.", false},
    {"start_byte", "UBIGINT", "Inclusive source byte offset.", false},
    {"end_byte", "UBIGINT", "Exclusive source byte offset.", false},
    {"start_line", "UBIGINT", "One-based source start line.", false},
    {"end_line", "UBIGINT", "One-based source end line.", false},
    {"checkbox_raw", "VARCHAR", "Authored checkbox marker.", true},
    {"checkbox_state", "VARCHAR", "Normalized checkbox state.", true},
    {"leading_key", "VARCHAR", "Normalized leading list key.", true},
    {"relationship_kind", "VARCHAR", "Recognized relationship kind.", true},
};

// Twenty-two columns: source_artifact_kind and source_title, then the twenty link column names in
// their order with descriptions worded for relationships.
constexpr MemorySchemaColumn kRelationshipColumns[] = {
    {"source_artifact_kind", "VARCHAR", "Source document artifact kind.", false},
    {"source_title", "VARCHAR", "Source document title.", true},
    {"document_identity", "VARCHAR", "Source document identity.", false},
    {"ordinal", "UBIGINT", "Stable link ordinal within the document.", false},
    {"section_ordinal", "UBIGINT", "Owning section ordinal.", true},
    {"list_item_ordinal", "UBIGINT", "Owning list-item ordinal.", true},
    {"syntax_kind", "VARCHAR", "Authored link syntax kind.", false},
    {"target", "VARCHAR", "Authored link target.", false},
    {"alias", "VARCHAR", "Authored wikilink alias.", true},
    {"display_text", "VARCHAR", "Authored display text.", true},
    {"heading_fragment", "VARCHAR", "Authored target heading fragment.", true},
    {"resolved_document_identity", "VARCHAR", "Resolved target document identity.", true},
    {"resolved_section_ordinal", "UBIGINT", "Resolved target section ordinal.", true},
    {"resolution_status", "VARCHAR", "Relationship resolution status.", false},
    {"relationship_kind", "VARCHAR", "Recognized relationship kind.", true},
    {"explicit", "BOOLEAN", "Whether the relationship was authored.", false},
    {"raw_source", "VARCHAR", "Exact authored link source.", false},
    {"source_line", "UBIGINT", "One-based source line.", false},
    {"start_byte", "UBIGINT", "Inclusive source byte offset.", false},
    {"end_byte", "UBIGINT", "Exclusive source byte offset.", false},
    {"start_line", "UBIGINT", "One-based source start line.", false},
    {"end_line", "UBIGINT", "One-based source end line.", false},
};

// Twenty-five columns: the twenty-two relationship column names with task-worded descriptions,
// then target_artifact_kind and target_lifecycle, both flagged true, and dependency_state, flagged
// false.
constexpr MemorySchemaColumn kDependencyColumns[] = {
    {"source_artifact_kind", "VARCHAR", "Source document artifact kind.", false},
    {"source_title", "VARCHAR", "Source task title.", true},
    {"document_identity", "VARCHAR", "Source task identity.", false},
    {"ordinal", "UBIGINT", "Stable link ordinal within the task.", false},
    {"section_ordinal", "UBIGINT", "Owning section ordinal.", true},
    {"list_item_ordinal", "UBIGINT", "Owning list-item ordinal.", true},
    {"syntax_kind", "VARCHAR", "Authored link syntax kind.", false},
    {"target", "VARCHAR", "Authored dependency target.", false},
    {"alias", "VARCHAR", "Authored wikilink alias.", true},
    {"display_text", "VARCHAR", "Authored display text.", true},
    {"heading_fragment", "VARCHAR", "Authored target heading fragment.", true},
    {"resolved_document_identity", "VARCHAR", "Resolved target task identity.", true},
    {"resolved_section_ordinal", "UBIGINT", "Resolved target section ordinal.", true},
    {"resolution_status", "VARCHAR", "Dependency target resolution status.", false},
    {"relationship_kind", "VARCHAR", "Depends-on relationship kind.", true},
    {"explicit", "BOOLEAN", "Whether the dependency was authored.", false},
    {"raw_source", "VARCHAR", "Exact authored link source.", false},
    {"source_line", "UBIGINT", "One-based source line.", false},
    {"start_byte", "UBIGINT", "Inclusive source byte offset.", false},
    {"end_byte", "UBIGINT", "Exclusive source byte offset.", false},
    {"start_line", "UBIGINT", "One-based source start line.", false},
    {"end_line", "UBIGINT", "One-based source end line.", false},
    {"target_artifact_kind", "VARCHAR", "Resolved target artifact kind.", true},
    {"target_lifecycle", "VARCHAR", "Resolved target task lifecycle.", true},
    {"dependency_state", "VARCHAR", "Blocking, satisfied, or unresolved state.", false},
};

// The twenty document column names in their order, described for skills (the three "Always null
// for skills" columns flagged true), followed by support_file_count, typed BIGINT where the other
// counts are UBIGINT, and install_eligible.
constexpr MemorySchemaColumn kSkillColumns[] = {
    {"identity", "VARCHAR", "Stable skill identity.", false},
    {"artifact_kind", "VARCHAR", "Skill artifact kind.", false},
    {"task_category", "VARCHAR", "Always null for skills.", true},
    {"lifecycle", "VARCHAR", "Always null for skills.", true},
    {"archive_state", "VARCHAR", "Active source ownership.", false},
    {"repository_relative_path", "VARCHAR", "Canonical repository-relative path.", false},
    {"filesystem_path", "VARCHAR", "Native filesystem path.", false},
    {"basename", "VARCHAR", "SKILL.md basename.", false},
    {"slug", "VARCHAR", "Validated skill name.", false},
    {"creation_timestamp", "VARCHAR", "Always null for skills.", true},
    {"content_sha256", "VARCHAR", "Complete SKILL.md content hash.", false},
    {"byte_size", "UBIGINT", "SKILL.md size in bytes.", false},
    {"modified_at_ns", "HUGEINT", "Filesystem modification time in Unix nanoseconds.", false},
    {"changed_at_ns", "HUGEINT", "Filesystem change time in Unix nanoseconds when available.", true},
    {"git_tracking", "VARCHAR", "Git visibility classification.", false},
    {"parse_status", "VARCHAR", "Valid or invalid Markdown parse status.", false},
    {"diagnostic_count", "UBIGINT", "Skill document diagnostic count.", false},
    {"raw_markdown", "VARCHAR", "Complete SKILL.md source when valid.", true},
    {"plain_text", "VARCHAR", "Normalized skill text when valid.", true},
    {"title", "VARCHAR", "Skill title when valid.", true},
    {"support_file_count", "BIGINT", "Number of nested support files.", false},
    {"install_eligible", "BOOLEAN", "Whether the complete skill is installable.", false},
};

// The twenty relations in reporting order: six tables, then fourteen views, each name qualified.
// Several relations point at one shared column list: kDocumentColumns serves eight relations
// (documents, current_documents, tasks, current_tasks, archived_tasks, blocked_tasks, notes and
// decisions), kCheckboxColumns two and kLinkColumns two, so editing such a list changes every
// relation that uses it. The second field is only the kind shown to readers, which for list_items
// differs from what the database holds.
constexpr MemorySchemaRelation kRelations[] = {
    {"memory.documents", "table", "All active and archived canonical documents.", kDocumentColumns},
    {"memory.sections", "table", "Parsed document preambles and headed sections.", kSectionColumns},
    // A view over _list_items in the database, documented as a table.
    {"memory.list_items", "table", "Normalized Markdown list items.", kListItemColumns},
    {"memory.links", "table", "Authored links and deterministic resolution state.", kLinkColumns},
    {"memory.tags", "table", "Normalized authored tags.", kTagColumns},
    {"memory.skill_files", "table", "Nested canonical skill support files.", kSkillFileColumns},
    {"memory.current_documents", "view",
     "Active canonical documents, including invalid documents with nullable parsed content.", kDocumentColumns},
    {"memory.tasks", "view", "Complete active and archived task history.", kDocumentColumns},
    {"memory.current_tasks", "view", "Active task documents in every lifecycle.", kDocumentColumns},
    {"memory.archived_tasks", "view", "Physically archived task documents.", kDocumentColumns},
    {"memory.task_phases", "view", "Semantically recognized phase-like sections on active tasks.", kPhaseColumns},
    {"memory.checkboxes", "view", "Normalized checkbox list items on active documents.", kCheckboxColumns},
    {"memory.task_checkboxes", "view", "Normalized checkbox list items belonging to active tasks.",
     kCheckboxColumns},
    {"memory.relationships", "view", "Explicit authored relationship links on active documents.",
     kRelationshipColumns},
    {"memory.task_dependencies", "view", "Explicit depends-on relationships authored by active tasks.",
     kDependencyColumns},
    {"memory.blocked_tasks", "view", "Active tasks with at least one unresolved authored dependency.",
     kDocumentColumns},
    {"memory.notes", "view", "Active note documents.", kDocumentColumns},
    {"memory.decisions", "view", "Active decision documents.", kDocumentColumns},
    {"memory.skills", "view", "Active skill documents with derived support-file and installation facts.",
     kSkillColumns},
    {"memory.broken_links", "view", "Internal links awaiting successful resolution.", kLinkColumns},
};

}  // namespace

// A view over the namespace-scope constant array, so it stays valid for the whole program and
// yields entries in the order kRelations declares them.
std::span<const MemorySchemaRelation> relations() { return kRelations; }

// Accepts a name with or without kSchemaPrefix and returns a copy of the matching entry.
std::optional<MemorySchemaRelation> find_relation(std::string_view name) {
  std::string qualified;
  // Prepending the prefix when absent lets the bare and the prefixed spelling of a name look up
  // the same entry; a name that already starts with the prefix is compared exactly as given.
  if (!name.starts_with(kSchemaPrefix)) qualified.append(kSchemaPrefix);
  qualified.append(name);
  // Linear scan over twenty entries with exact, case-sensitive comparison; the first equal name
  // wins.
  for (const MemorySchemaRelation& relation : kRelations) {
    if (relation.name == qualified) return relation;
  }
  // An unknown name gives an empty optional, never an error.
  return std::nullopt;
}

}  // namespace vorlen::memory::engine::schema_metadata
