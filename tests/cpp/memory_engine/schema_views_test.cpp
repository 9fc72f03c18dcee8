// What every view of the schema means, on rows written by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_database.hpp"

namespace vorlen::memory::engine {
namespace {

using testing::DocumentRow;
using testing::insert_document;
using testing::insert_link;
using testing::LinkRow;
using testing::rows;
using testing::run;
using Rows = std::vector<std::string>;

// Sixteen placeholders, bound to the sections columns in order.
constexpr const char* kInsertSection =
    "INSERT INTO sections VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)";
// Eighteen placeholders, one for each column of _list_items.
constexpr const char* kInsertListItem =
    "INSERT INTO _list_items VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
    "?18)";
// Eleven placeholders, one for each column of skill_files.
constexpr const char* kInsertSkillFile =
    "INSERT INTO skill_files VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";

void insert_section(sqlite::Connection& db, const std::string& identity, std::uint64_t ordinal,
                    std::optional<std::string> semantic_kind, const std::string& heading_path = "Title") {
  // Apart from the identity, ordinal, heading path and semantic kind, every bound value is fixed.
  // The ordinal is also bound as the third column.
  run(db, kInsertSection, identity, ordinal, std::optional<std::uint64_t>(ordinal), std::optional<std::uint64_t>(2),
      "Heading", "heading", heading_path, semantic_kind, std::nullopt, std::nullopt, "## Heading\n", "Heading",
      std::uint64_t{0}, std::uint64_t{11}, std::uint64_t{1}, std::uint64_t{2});
}

void insert_skill_file(sqlite::Connection& db, const std::string& skill, const std::string& path, bool archived,
                       bool eligible) {
  // The last two values are the file's archived flag and its install-eligible flag; the rest are
  // constant.
  run(db, kInsertSkillFile, skill, path, "/repo/" + path, "file.txt", std::string(64, 'b'), std::uint64_t{3},
      std::int64_t{0}, std::nullopt, "tracked", archived, eligible);
}

TEST(SchemaViews, DependencyStatesAndBlockedTasks) {
  // From the expectations below, insert_document defaults to an active, valid, in-progress task
  // titled "Title".
  auto db = testing::fresh_index();
  insert_document(db, {.identity = "task:a"});
  insert_document(db, {.identity = "task:b", .lifecycle = "in-progress"});
  insert_document(db, {.identity = "task:c", .lifecycle = "completed"});
  insert_document(db, {.identity = "task:d", .lifecycle = "completed", .archived = true});
  insert_document(db, {.identity = "task:e", .lifecycle = "cancelled"});
  insert_document(db, {.identity = "task:f", .lifecycle = "superseded"});
  insert_document(db, {.identity = "note:g", .artifact_kind = "note"});
  insert_document(db, {.identity = "task:h", .lifecycle = "not-started"});
  insert_document(db, {.identity = "task:s"});
  insert_document(db, {.identity = "task:u"});
  insert_document(db, {.identity = "task:n"});
  insert_document(db, {.identity = "task:z", .archived = true});

  // depends adds a resolved link with the default relationship kind. The filter on
  // task_dependencies shows that default is depends-on.
  const auto depends = [&](const std::string& from, std::uint64_t ordinal, const char* to) {
    insert_link(db, {.document_identity = from, .ordinal = ordinal,
                     .resolved_document_identity = std::optional<std::string>(to)});
  };
  depends("task:a", 1, "task:b");
  depends("task:a", 2, "task:c");
  depends("task:a", 3, "task:d");
  depends("task:a", 4, "task:e");
  depends("task:a", 5, "task:f");
  depends("task:a", 6, "note:g");
  // Without a resolved target, the unresolved and ambiguous links stand for dependencies nothing
  // can satisfy.
  insert_link(db, {.document_identity = "task:a", .ordinal = 7, .resolution_status = "unresolved"});
  insert_link(db, {.document_identity = "task:a", .ordinal = 8, .resolution_status = "ambiguous"});
  depends("task:a", 9, "task:h");
  insert_link(db, {.document_identity = "task:a", .ordinal = 10, .resolved_document_identity = "task:b",
                   .relationship_kind = "related"});
  insert_link(db, {.document_identity = "task:a", .ordinal = 11, .resolved_document_identity = "task:b",
                   .relationship_kind = std::nullopt});
  depends("task:s", 1, "task:c");
  depends("task:s", 2, "task:d");
  insert_link(db, {.document_identity = "task:u", .ordinal = 1, .resolution_status = "unresolved"});
  depends("task:z", 1, "task:b");
  depends("note:g", 1, "task:b");

  // In-progress and not-started targets block. Completed targets satisfy even when archived.
  // Cancelled and superseded tasks, non-task targets and unresolved or ambiguous links all count
  // as unresolved. Links 10 and 11 are absent because their kinds are not depends-on.
  EXPECT_EQ(rows(db, "SELECT ordinal, dependency_state, target_artifact_kind, target_lifecycle "
                     "FROM task_dependencies WHERE document_identity = 'task:a' ORDER BY ordinal"),
            (Rows{"1|blocking|task|in-progress", "2|satisfied|task|completed", "3|satisfied|task|completed",
                  "4|unresolved|task|cancelled", "5|unresolved|task|superseded", "6|unresolved|note|NULL",
                  "7|unresolved|NULL|NULL", "8|unresolved|NULL|NULL", "9|blocking|task|not-started"}));
  // Only depends-on links of active tasks are dependencies.
  EXPECT_EQ(rows(db, "SELECT DISTINCT document_identity FROM task_dependencies ORDER BY 1"),
            (Rows{"task:a", "task:s", "task:u"}));
  // task:a is blocked by b and h, and task:u by its unresolved link. task:s is not blocked because
  // its targets are completed, archived or not.
  EXPECT_EQ(rows(db, "SELECT identity FROM blocked_tasks ORDER BY 1"), (Rows{"task:a", "task:u"}));

  // Relationships: links with a kind, of active documents only.
  EXPECT_EQ(rows(db, "SELECT document_identity, ordinal, source_artifact_kind, source_title FROM relationships "
                     "WHERE ordinal IN (1, 10, 11) ORDER BY 1, 2"),
            (Rows{"note:g|1|note|Title", "task:a|1|task|Title", "task:a|10|task|Title", "task:s|1|task|Title",
                  "task:u|1|task|Title"}));
}

TEST(SchemaViews, DocumentViewsSelectByStateAndKind) {
  auto db = testing::fresh_index();
  insert_document(db, {.identity = "task:active"});
  insert_document(db, {.identity = "task:archived", .lifecycle = "completed", .archived = true});
  insert_document(db, {.identity = "note:active", .artifact_kind = "note"});
  insert_document(db, {.identity = "note:archived", .artifact_kind = "note", .archived = true});
  insert_document(db, {.identity = "decision:active", .artifact_kind = "decision"});
  insert_document(db, {.identity = "decision:archived", .artifact_kind = "decision", .archived = true});
  insert_document(db, {.identity = "task:invalid", .valid = false});

  const auto ids = [&](const std::string& view) {
    return rows(db, "SELECT identity FROM " + view + " ORDER BY identity");
  };
  EXPECT_EQ(ids("current_documents"),
            (Rows{"decision:active", "note:active", "task:active", "task:invalid"}));
  EXPECT_EQ(ids("tasks"), (Rows{"task:active", "task:archived", "task:invalid"}));
  EXPECT_EQ(ids("current_tasks"), (Rows{"task:active", "task:invalid"}));
  EXPECT_EQ(ids("archived_tasks"), (Rows{"task:archived"}));
  EXPECT_EQ(ids("notes"), (Rows{"note:active"}));
  EXPECT_EQ(ids("decisions"), (Rows{"decision:active"}));
  // No links were inserted, so nothing can be blocked.
  EXPECT_EQ(ids("blocked_tasks"), Rows{});

  // An invalid document is listed with its parsed content absent.
  EXPECT_EQ(rows(db, "SELECT parse_status, raw_markdown, plain_text, title, diagnostic_count "
                     "FROM current_documents WHERE identity = 'task:invalid'"),
            (Rows{"invalid|NULL|NULL|NULL|1"}));
}

TEST(SchemaViews, ConstraintsHold) {
  auto db = testing::fresh_index();
  insert_document(db, {.identity = "task:a"});
  // These are the thirteen columns between artifact_kind and parse_status, in table order, with
  // the path 'p2'. Only the identity and the parse fields vary between the two inserts.
  const std::string document_values =
      "'feature', 'in-progress', 'active', 'p2', 'f', 'b', 's', NULL, 'h', 1, 1, NULL, 'tracked', ";
  auto unknown_status =
      db.exec("INSERT INTO documents VALUES ('task:b', 'task', " + document_values + "'unknown', 0, NULL, NULL, NULL)");
  ASSERT_FALSE(unknown_status.ok());
  EXPECT_EQ(unknown_status.error().message, "CHECK constraint failed: parse_status IN ('valid', 'invalid')");
  // An invalid row with NULL parsed content is accepted.
  EXPECT_TRUE(db.exec("INSERT INTO documents VALUES ('task:b', 'task', " + document_values +
                      "'invalid', 1, NULL, NULL, NULL)")
                  .ok());
  // The new row copies every column of task:a except its identity, so only the path can clash.
  auto duplicate_path = db.exec(
      "INSERT INTO documents SELECT 'task:c', artifact_kind, task_category, lifecycle, archive_state, "
      "repository_relative_path, filesystem_path, basename, slug, creation_timestamp, content_sha256, byte_size, "
      "modified_at_ns, changed_at_ns, git_tracking, parse_status, diagnostic_count, raw_markdown, plain_text, title "
      "FROM documents WHERE identity = 'task:a'");
  ASSERT_FALSE(duplicate_path.ok());
  EXPECT_EQ(duplicate_path.error().message, "UNIQUE constraint failed: documents.repository_relative_path");
  // No document task:missing exists, and the failure shows foreign keys are enforced on this
  // connection.
  auto orphan = db.exec(
      "INSERT INTO sections VALUES ('task:missing', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '', '', 0, 0, "
      "1, 1)");
  ASSERT_FALSE(orphan.ok());
  EXPECT_EQ(orphan.error().message, "FOREIGN KEY constraint failed");
  // Only task:a and task:b were stored; the failed inserts left no rows.
  EXPECT_EQ(rows(db, "SELECT count(*) FROM documents"), Rows{"2"});
}

TEST(SchemaViews, SkillEligibilityAndSupportFileCounts) {
  auto db = testing::fresh_index();
  // Skills are stored without a lifecycle.
  const auto skill = [&](const std::string& name, bool valid, bool archived = false) {
    insert_document(db, {.identity = "skill:" + name, .artifact_kind = "skill", .lifecycle = std::nullopt,
                         .archived = archived, .valid = valid});
  };
  skill("complete", true);
  skill("broken", false);
  skill("mixed", true);
  skill("bare", true);
  skill("retired", true, true);
  insert_skill_file(db, "skill:complete", ".ai/skills/complete/a.txt", false, true);
  insert_skill_file(db, "skill:complete", ".ai/skills/complete/b.txt", false, true);
  insert_skill_file(db, "skill:mixed", ".ai/skills/mixed/a.txt", false, true);
  insert_skill_file(db, "skill:mixed", ".ai/skills/mixed/old.txt", true, false);
  insert_skill_file(db, "skill:broken", ".ai/skills/broken/a.txt", false, true);

  // bare has no files, so it counts 0 and is eligible. broken is invalid, so it is not eligible
  // despite its eligible file. complete has two eligible files. mixed counts its archived,
  // ineligible file too, and that file alone makes it ineligible. retired is archived and absent.
  // typeof checks the count is an integer, the zero included.
  EXPECT_EQ(rows(db, "SELECT identity, support_file_count, install_eligible, typeof(support_file_count) "
                     "FROM skills ORDER BY identity"),
            (Rows{"skill:bare|0|1|integer", "skill:broken|1|0|integer", "skill:complete|2|1|integer",
                  "skill:mixed|2|0|integer"}));
}

TEST(SchemaViews, ListItemsCutTheirBytesOutOfMultiByteText) {
  auto db = testing::fresh_index();
  // Multi-byte UTF-8 sequences sit before and inside the items, so byte offsets and character
  // offsets into the text differ. The expected slices hold only if the view cuts by bytes.
  const std::string text =
      "# T\xC3\xAFtle\n\n## \xC3\x9Cnits\n\n1. \xC3\xBCn\xC3\xAF\x63ode \xE2\x9C\x93 item\n"
      "- [ ] second \xF0\x9F\x98\x80 done\n  continued\n- third\n";
  insert_document(db, {.identity = "task:a", .raw_markdown = text});
  insert_document(db, {.identity = "note:b", .artifact_kind = "note", .raw_markdown = text});
  insert_document(db, {.identity = "task:c", .archived = true, .raw_markdown = text});
  insert_section(db, "task:a", 1, std::nullopt, "T\xC3\xAFtle > \xC3\x9Cnits");

  const std::string first = "1. \xC3\xBCn\xC3\xAF\x63ode \xE2\x9C\x93 item\n";
  const std::string second = "- [ ] second \xF0\x9F\x98\x80 done\n  continued\n";
  const std::string third = "- third\n";
  // std::string::find counts bytes, so these are byte offsets.
  const std::uint64_t first_at = text.find(first);
  const std::uint64_t second_at = text.find(second);
  const std::uint64_t third_at = text.find(third);

  // key is a _document_keys number, and section is a section ordinal. kind 1 reads back as ordered
  // and 0 as unordered. checkbox is the checkbox state, and giving one also binds the "[ ]"
  // marker.
  const auto item = [&](std::uint64_t key, std::uint64_t ordinal, std::optional<std::uint64_t> section, int kind,
                        std::uint64_t start, std::uint64_t raw_end, std::optional<std::string> checkbox) {
    // end_byte stops short of the raw end, so only raw_end_byte can give the full slice.
    run(db, kInsertListItem, key, ordinal, section, std::nullopt, kind, std::uint64_t{0},
        kind == 1 ? std::optional<std::uint64_t>(1) : std::nullopt, raw_end, "plain", std::uint64_t{5}, start,
        raw_end - 1, std::uint64_t{5}, std::uint64_t{6}, checkbox ? std::optional<std::string>("[ ]") : std::nullopt,
        checkbox, std::nullopt, std::nullopt);
  };
  // List items refer to documents through these numeric keys rather than through identities.
  run(db, "INSERT INTO _document_keys VALUES (?1, ?2)", std::uint64_t{0}, "task:a");
  run(db, "INSERT INTO _document_keys VALUES (?1, ?2)", std::uint64_t{1}, "note:b");
  run(db, "INSERT INTO _document_keys VALUES (?1, ?2)", std::uint64_t{2}, "task:c");
  item(0, 1, 1, 1, first_at, first_at + first.size(), std::nullopt);
  // task:a has no section 7, and item 3 has no section at all. Both come back with an empty
  // heading_path that is still text, not NULL.
  item(0, 2, 7, 0, second_at, second_at + second.size(), "open");
  item(0, 3, std::nullopt, 0, third_at, third_at + third.size(), std::nullopt);
  item(1, 1, 0, 0, second_at, second_at + second.size(), "done");
  // task:c is archived, so this item appears in neither checkbox view.
  item(2, 1, 0, 0, second_at, second_at + second.size(), "open");

  // The writers bind the kind as a number; the column's text affinity stores it as text.
  EXPECT_EQ(rows(db, "SELECT DISTINCT typeof(kind) FROM _list_items"), Rows{"text"});
  EXPECT_EQ(rows(db, "SELECT ordinal, kind, heading_path, raw_markdown FROM list_items "
                     "WHERE document_identity = 'task:a' ORDER BY ordinal"),
            (Rows{"1|ordered|T\xC3\xAFtle > \xC3\x9Cnits|" + first, "2|unordered||" + second,
                  "3|unordered||" + third}));
  EXPECT_EQ(rows(db, "SELECT typeof(heading_path), typeof(raw_markdown) FROM list_items WHERE ordinal = 3"),
            Rows{"text|text"});

  // Only items with a checkbox state, of active documents of any kind: the open task item and the
  // done note item.
  EXPECT_EQ(rows(db, "SELECT document_identity, artifact_kind, lifecycle, checkbox_state FROM checkboxes "
                     "ORDER BY 1"),
            (Rows{"note:b|note|NULL|done", "task:a|task|in-progress|open"}));
  // task_checkboxes keeps only the task's checkbox.
  EXPECT_EQ(rows(db, "SELECT document_identity, ordinal, raw_markdown FROM task_checkboxes"),
            (Rows{"task:a|2|" + second}));
}

TEST(SchemaViews, TaskPhasesAreThePhaseLikeSectionsOfActiveTasks) {
  auto db = testing::fresh_index();
  insert_document(db, {.identity = "task:a", .title = "Build it"});
  insert_document(db, {.identity = "task:b", .archived = true});
  insert_document(db, {.identity = "note:c", .artifact_kind = "note"});
  // Sections kinded status or with no kind are left out; phase, stage, milestone and checkpoint
  // are kept.
  insert_section(db, "task:a", 1, "status");
  insert_section(db, "task:a", 2, "phase");
  insert_section(db, "task:a", 3, "stage");
  insert_section(db, "task:a", 4, "milestone");
  insert_section(db, "task:a", 5, "checkpoint");
  insert_section(db, "task:a", 6, std::nullopt);
  // The archived task's phase and the note's phase are both excluded.
  insert_section(db, "task:b", 1, "phase");
  insert_section(db, "note:c", 1, "phase");
  EXPECT_EQ(rows(db, "SELECT document_identity, document_title, section_ordinal, semantic_kind FROM task_phases "
                     "ORDER BY section_ordinal"),
            (Rows{"task:a|Build it|2|phase", "task:a|Build it|3|stage", "task:a|Build it|4|milestone",
                  "task:a|Build it|5|checkpoint"}));
}

TEST(SchemaViews, BrokenLinksAreUnresolvedAndAmbiguousOnes) {
  auto db = testing::fresh_index();
  insert_document(db, {.identity = "task:a"});
  insert_document(db, {.identity = "task:old", .archived = true});
  insert_link(db, {.document_identity = "task:a", .ordinal = 1, .resolution_status = "unresolved"});
  insert_link(db, {.document_identity = "task:a", .ordinal = 2, .resolution_status = "ambiguous"});
  // External links are not broken.
  insert_link(db, {.document_identity = "task:a", .ordinal = 3, .resolution_status = "external",
                   .relationship_kind = std::nullopt, .syntax_kind = "external-url"});
  // A link resolved to an archived task is not broken.
  insert_link(db, {.document_identity = "task:a", .ordinal = 4, .resolved_document_identity = "task:old"});
  insert_link(db, {.document_identity = "task:old", .ordinal = 1, .resolution_status = "unresolved"});
  // Unresolved and ambiguous links are listed even for the archived task:old; the external link
  // and the resolved link are not.
  EXPECT_EQ(rows(db, "SELECT document_identity, ordinal, resolution_status FROM broken_links ORDER BY 1, 2"),
            (Rows{"task:a|1|unresolved", "task:a|2|ambiguous", "task:old|1|unresolved"}));
}

}  // namespace
}  // namespace vorlen::memory::engine
