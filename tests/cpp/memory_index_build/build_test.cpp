// The streaming build on fixture trees: rows of every table and view, batch boundaries, invalid documents, duplicates.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "memory/engine/main/build.hpp"
#include "memory/engine/main/check_memory.hpp"
#include "memory/engine/main/publish_discovery.hpp"
#include "memory/source/main/collect_memory_sources.hpp"
#include "tests/cpp/memory_index_build/index_fixture.hpp"

namespace vorlen::memory::engine {
namespace {

namespace fs = std::filesystem;
using testing::rows;
using testing::scalar;
using Rows = std::vector<std::string>;

// A build's result together with an open connection to the file it wrote.
struct Built {
  PublicationResult result;
  sqlite::Connection index;
};

// Builds the tree's index into a file of its own and opens it.
class BuildTest : public ::testing::Test {
 protected:
  // dir is declared first because tree and database are built from it, and members initialise in
  // declaration order.
  testing::TempDir dir;
  testing::MemoryTree tree{dir / "repo"};
  fs::path database = dir / "memory.db";

  source::DiscoveryResult discover() const { return source::collect_memory_sources(tree.root()); }

  // Deletes any earlier database so each build writes a fresh file, which lets one test build
  // several times. The false argument asks for a commit even with diagnostics; any error becomes
  // an exception carrying the error's display text, failing the test.
  Built build_from(source::DiscoveryResult discovery) {
    fs::remove(database);
    auto built = build(std::move(discovery), database, false);
    if (!built) throw std::runtime_error(built.error().display());
    return Built{std::move(built).value(), testing::open_index(database)};
  }
  Built build_tree() { return build_from(discover()); }
};

// items(2) gives "# Items\n\n- item 0\n- item 1\n": a title followed by n unordered items.
std::string items(std::size_t n) {
  std::string text = "# Items\n\n";
  for (std::size_t i = 0; i < n; ++i) text += "- item " + std::to_string(i) + "\n";
  return text;
}

// Six documents, including an archived task and a skill, plus one support file, with links,
// checkboxes, a tag and a phase in the alpha task.
TEST_F(BuildTest, FixtureTreeFillsEveryTableAndView) {
  const std::string alpha = tree.task("in-progress", testing::stamp(1), "alpha",
                                      "# Alpha task\n\nIntro text #planning\n\n## Phase 1: Build\n\n"
                                      "- [ ] open step\n- [x] done step\n- depends-on: [[beta]]\n"
                                      "- depends-on: [[gamma]]\n\n## Links\n\nSee [[missing-doc]] and "
                                      "<https://example.com>.\n");
  tree.task("completed", testing::stamp(2), "beta", "# Beta task\n\nDone.\n");
  tree.task("not-started", testing::stamp(3), "gamma", "# Gamma task\n");
  tree.note(testing::stamp(4), "why", "# Why\n\n1. first\n2. second\n");
  tree.task("completed", testing::stamp(5), "old", "# Old task\n", true);
  tree.skill("tool", "# Tool skill\n\nUse it.\n");
  tree.skill_file("tool", "scripts/run.sh", "echo run\n");

  Built built = build_tree();
  const IndexSummary& s = built.result.summary;
  EXPECT_TRUE(built.result.committed);
  // The archived task and the skill count; the support file does not.
  EXPECT_EQ(s.documents, 6u);
  EXPECT_EQ(s.sections, static_cast<std::uint64_t>(scalar(built.index, "SELECT count(*) FROM sections")));
  // Two items in the note plus four in alpha.
  EXPECT_EQ(s.list_items, 6u);
  // Six items fit one statement; the batch test below shows that a statement holds up to 1000.
  EXPECT_EQ(s.list_item_statements, 1u);
  // All six documents fit in one batch of at most 512.
  EXPECT_EQ(s.peak_resident_documents, 6u);
  // Beta, gamma, missing-doc and the external URL.
  EXPECT_EQ(s.links, 4u);
  EXPECT_EQ(s.tags, 1u);
  EXPECT_EQ(s.skill_files, 1u);
  EXPECT_EQ(s.discovery_diagnostics, 0u);
  EXPECT_EQ(s.corpus_diagnostics, 0u);
  EXPECT_EQ(s.graph_diagnostics, 1u);
  ASSERT_EQ(built.result.diagnostics.size(), 1u);
  EXPECT_EQ(built.result.diagnostics[0].code, "MEM004");
  EXPECT_EQ(built.result.diagnostics[0].path, alpha);
  EXPECT_EQ(built.result.diagnostics[0].line, 14u);
  EXPECT_EQ(built.result.diagnostics[0].column, 0u);

  auto& db = built.index;
  EXPECT_EQ(rows(db, "SELECT * FROM meta"), Rows{"3|1"});
  // Ordered by path, the archived copy under .ai/_archive sorts first; the note, the skill and
  // then the tasks follow.
  EXPECT_EQ(rows(db, "SELECT identity, artifact_kind, task_category, lifecycle, archive_state, slug, parse_status, "
                     "diagnostic_count, title, git_tracking FROM documents ORDER BY repository_relative_path"),
            (Rows{"task:" + testing::stamp(5) + "|task|feature|completed|archived|old|valid|0|Old task|unavailable",
                  "note:" + testing::stamp(4) + "|note|NULL|NULL|active|why|valid|0|Why|unavailable",
                  "skill:tool|skill|NULL|NULL|active|tool|valid|0|Tool skill|unavailable",
                  "task:" + testing::stamp(2) + "|task|feature|completed|active|beta|valid|0|Beta task|unavailable",
                  "task:" + testing::stamp(1) + "|task|feature|in-progress|active|alpha|valid|0|Alpha task|unavailable",
                  "task:" + testing::stamp(3) + "|task|feature|not-started|active|gamma|valid|0|Gamma task|unavailable"}));
  const std::string a = "task:" + testing::stamp(1);
  // Section 0 is the text under the title. Each end_line equals the next start_line, so ranges
  // read as half-open: 2 to 5, 5 to 12 and 12 to 15, the last being one past the 14-line text.
  // "Phase 1: Build" splits into key 1 and title Build.
  EXPECT_EQ(rows(db, "SELECT ordinal, heading_level, heading_text, heading_path, semantic_kind, phase_key, phase_title, "
                     "start_line, end_line FROM sections WHERE document_identity = '" + a + "' ORDER BY ordinal"),
            (Rows{"0|NULL|NULL|Alpha task|NULL|NULL|NULL|2|5", "1|2|Phase 1: Build|Alpha task > Phase 1: Build|phase|1|Build|5|12",
                  "2|2|Links|Alpha task > Links|NULL|NULL|NULL|12|15"}));
  // Ordinals restart at 1 for each document; the note has no H2, so its items sit in section 0,
  // and only the depends-on items carry a relationship.
  EXPECT_EQ(rows(db, "SELECT document_identity, ordinal, section_ordinal, kind, checkbox_state, relationship_kind, "
                     "raw_markdown FROM list_items ORDER BY document_identity, ordinal"),
            (Rows{"note:" + testing::stamp(4) + "|1|0|ordered|NULL|NULL|1. first",
                  "note:" + testing::stamp(4) + "|2|0|ordered|NULL|NULL|2. second",
                  a + "|1|1|unordered|open|NULL|- [ ] open step", a + "|2|1|unordered|done|NULL|- [x] done step",
                  a + "|3|1|unordered|NULL|depends-on|- depends-on: [[beta]]",
                  a + "|4|1|unordered|NULL|depends-on|- depends-on: [[gamma]]"}));
  // A space maps to open, and x maps to done.
  EXPECT_EQ(rows(db, "SELECT document_identity, checkbox_raw, checkbox_state FROM task_checkboxes ORDER BY ordinal"),
            (Rows{a + "| |open", a + "|x|done"}));
  // Links are numbered per document. The two depends-on wikilinks point at list items 3 and 4 and
  // resolve; the external URL has no resolved identity and a status of its own.
  EXPECT_EQ(rows(db, "SELECT ordinal, section_ordinal, list_item_ordinal, syntax_kind, target, "
                     "resolved_document_identity, resolution_status, relationship_kind FROM links ORDER BY ordinal"),
            (Rows{"1|1|3|wikilink|beta|task:" + testing::stamp(2) + "|resolved|depends-on",
                  "2|1|4|wikilink|gamma|task:" + testing::stamp(3) + "|resolved|depends-on",
                  "3|2|NULL|wikilink|missing-doc|NULL|unresolved|NULL",
                  "4|2|NULL|external-url|https://example.com|NULL|external|NULL"}));
  EXPECT_EQ(rows(db, "SELECT document_identity, section_ordinal, name FROM tags"), Rows{a + "|0|planning"});
  EXPECT_EQ(rows(db, "SELECT skill_identity, bundle_relative_path, archived, install_eligible FROM skill_files"),
            Rows{"skill:tool|scripts/run.sh|0|1"});
  EXPECT_EQ(rows(db, "SELECT identity, support_file_count, install_eligible FROM skills"), Rows{"skill:tool|1|1"});
  // Beta is completed, so it is satisfied; gamma is not started, so it is blocking, which puts
  // alpha in blocked_tasks.
  EXPECT_EQ(rows(db, "SELECT target, dependency_state FROM task_dependencies ORDER BY ordinal"),
            (Rows{"beta|satisfied", "gamma|blocking"}));
  EXPECT_EQ(rows(db, "SELECT identity FROM blocked_tasks"), Rows{a});
  // The external URL is not counted as broken.
  EXPECT_EQ(rows(db, "SELECT target FROM broken_links"), Rows{"missing-doc"});
  EXPECT_EQ(rows(db, "SELECT document_identity, section_ordinal, phase_key FROM task_phases"), Rows{a + "|1|1"});
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM relationships"), 2);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM checkboxes"), 2);
  // The five current documents leave out the archived task; the four tasks split into three
  // current and one archived.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM current_documents"), 5);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM tasks"), 4);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM current_tasks"), 3);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM archived_tasks"), 1);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM notes"), 1);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM decisions"), 0);
  // Every stored document text is the file itself.
  EXPECT_EQ(rows(db, "SELECT raw_markdown FROM documents WHERE identity = 'task:" + testing::stamp(2) + "'"),
            Rows{"# Beta task\n\nDone.\n"});
}

// An .ai directory with nothing in it still commits a schema and the same meta row as a full
// build, with an all-default summary.
TEST_F(BuildTest, EmptyTreeHasSchemaAndMetaOnly) {
  fs::create_directories(tree.root() / ".ai");
  Built built = build_tree();
  EXPECT_TRUE(built.result.committed);
  EXPECT_EQ(built.result.summary, IndexSummary{});
  EXPECT_TRUE(built.result.diagnostics.empty());
  EXPECT_EQ(rows(built.index, "SELECT * FROM meta"), Rows{"3|1"});
  EXPECT_EQ(scalar(built.index, "SELECT (SELECT count(*) FROM documents) + (SELECT count(*) FROM _document_keys) + "
                                "(SELECT count(*) FROM skill_files)"),
            0);
}

// 513 documents need two batches: peak residency stops at 512, and document keys run densely from
// 0 to 512 across the boundary.
TEST_F(BuildTest, FiveHundredThirteenDocumentsMakeTwoBatches) {
  for (int i = 0; i < 513; ++i) tree.note(testing::stamp(i), "n" + std::to_string(i), "# Note\n");
  Built built = build_tree();
  EXPECT_EQ(built.result.summary.documents, 513u);
  EXPECT_EQ(built.result.summary.peak_resident_documents, 512u);
  EXPECT_EQ(rows(built.index, "SELECT min(document_key), max(document_key), count(DISTINCT document_key) FROM "
                              "_document_keys"),
            Rows{"0|512|513"});
  // Keys follow the path order across the batch boundary.
  EXPECT_EQ(rows(built.index, "SELECT identity FROM _document_keys WHERE document_key IN (511, 512) ORDER BY document_key"),
            (Rows{"note:" + testing::stamp(511), "note:" + testing::stamp(512)}));
}

// Items go in statements of at most 1000, and a statement holds items of one batch only: 1000
// items take one statement, 1001 take two, 2500 take three (1000, 1000, 500), and 400 plus 600 in
// one batch share one.
TEST_F(BuildTest, ListItemStatementsNeverSpanBatches) {
  struct Case {
    std::vector<std::size_t> items_per_document;  // one document each, in path order
    std::uint64_t statements;
  };
  const Case cases[] = {
      {{0}, 0}, {{1000}, 1}, {{1001}, 2}, {{400, 600}, 1}, {{2500}, 3},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty tree; build_from also removes the database.
    fs::remove_all(tree.root());
    std::uint64_t total = 0;
    for (std::size_t d = 0; d < c.items_per_document.size(); ++d) {
      tree.note(testing::stamp(d), "n" + std::to_string(d), items(c.items_per_document[d]));
      total += c.items_per_document[d];
    }
    Built built = build_tree();
    EXPECT_EQ(built.result.summary.list_items, total);
    EXPECT_EQ(built.result.summary.list_item_statements, c.statements) << total;
    EXPECT_EQ(scalar(built.index, "SELECT count(*) FROM list_items"), static_cast<std::int64_t>(total));
  }

  // Two batches of 600 items each: the first document and the 513th.
  fs::remove_all(tree.root());
  // Only the first and the 513th documents have items, so they fall in different batches; the
  // grouped rows show the 600 items under keys 0 and 512.
  for (int i = 0; i < 513; ++i) {
    tree.note(testing::stamp(i), "n" + std::to_string(i), i == 0 || i == 512 ? items(600) : "# Note\n");
  }
  Built built = build_tree();
  EXPECT_EQ(built.result.summary.list_items, 1200u);
  EXPECT_EQ(built.result.summary.list_item_statements, 2u);
  EXPECT_EQ(rows(built.index, "SELECT document_key, count(*) FROM _list_items GROUP BY document_key"),
            (Rows{"0|600", "512|600"}));
}

// Four ways to be invalid: removed after discovery, replaced by a FIFO, holding a byte that is not
// UTF-8, and having two H1 titles. Each still gets a documents row with one diagnostic and NULL
// text columns.
TEST_F(BuildTest, InvalidDocumentsAreWrittenWithoutContent) {
  const std::string removed = tree.note(testing::stamp(1), "removed", "# Removed\n\n- item #tag [[x]]\n");
  const std::string fifo = tree.note(testing::stamp(2), "fifo", "# Fifo\n");
  const std::string binary = tree.note(testing::stamp(3), "binary", "# Bad \xff bytes\n");
  const std::string titles = tree.note(testing::stamp(4), "titles", "# One\n\n- item #tag [[x]]\n\n# Two\n");
  const std::string valid = tree.note(testing::stamp(5), "valid", "# Valid\n");
  source::DiscoveryResult discovery = discover();
  // After discovery: one file goes, another becomes a FIFO, which must not block the read.
  fs::remove(tree.root() / removed);
  fs::remove(tree.root() / fifo);
  // The FIFO is reported with the same message as the removed file.
  ASSERT_EQ(::mkfifo((tree.root() / fifo).c_str(), 0600), 0);

  Built built = build_from(std::move(discovery));
  // Stamps 1 to 5 make path order match creation order.
  EXPECT_EQ(rows(built.index, "SELECT repository_relative_path, parse_status, diagnostic_count, raw_markdown, "
                              "plain_text, title FROM documents ORDER BY repository_relative_path"),
            (Rows{removed + "|invalid|1|NULL|NULL|NULL", fifo + "|invalid|1|NULL|NULL|NULL",
                  binary + "|invalid|1|NULL|NULL|NULL", titles + "|invalid|1|NULL|NULL|NULL",
                  valid + "|valid|0|# Valid\n|Valid|Valid"}));
  // Invalid documents add no sections, list items, links or tags, not even the two-title note,
  // whose list item holds a tag and a link.
  EXPECT_EQ(scalar(built.index, "SELECT (SELECT count(*) FROM sections WHERE document_identity != 'note:" +
                                    testing::stamp(5) + "') + (SELECT count(*) FROM _list_items) + "
                                                        "(SELECT count(*) FROM links) + (SELECT count(*) FROM tags)"),
            0);
  std::vector<std::string> found;
  for (const auto& d : built.result.diagnostics) found.push_back(std::string(d.code) + " " + d.path + " " + d.message);
  EXPECT_EQ(found, (Rows{"MEM003 " + removed + " document could not be read after discovery",
                         "MEM003 " + fifo + " document could not be read after discovery",
                         "MEM003 " + binary + " document content is not valid UTF-8",
                         "MEM003 " + titles + " document must not contain multiple H1 titles"}));
  // Invalid documents still count among the five documents.
  EXPECT_EQ(built.result.summary.corpus_diagnostics, 4u);
  EXPECT_EQ(built.result.summary.documents, 5u);
}

// A timespec of -2 seconds plus 500000000 nanoseconds is -1.5 seconds, stored as -1500000000
// nanoseconds for both a document and a skill support file; changed_at_ns must also be an integer.
TEST_F(BuildTest, TimesBeforeTheEpochAreNegative) {
  const std::string old = tree.note(testing::stamp(1), "old", "# Old\n");
  tree.skill("tool", "# Tool\n");
  const std::string support = tree.skill_file("tool", "data.txt", "data");
  const struct timespec times[2] = {{-2, 500'000'000}, {-2, 500'000'000}};  // 1969-12-31T23:59:58.5Z
  for (const std::string& path : {old, support}) {
    ASSERT_EQ(::utimensat(AT_FDCWD, (tree.root() / path).c_str(), times, 0), 0);
  }
  Built built = build_tree();
  EXPECT_EQ(rows(built.index, "SELECT modified_at_ns, typeof(changed_at_ns) FROM documents WHERE slug = 'old'"),
            Rows{"-1500000000|integer"});
  EXPECT_EQ(rows(built.index, "SELECT modified_at_ns FROM skill_files"), Rows{"-1500000000"});
}

// A skill without an H1 and a note with only an H2 are both invalid, yet both support files are
// written, and the skill shows two of them and is not install-eligible.
TEST_F(BuildTest, SkillFilesAreWrittenWhenEveryDocumentIsInvalid) {
  tree.skill("tool", "no title here\n");
  tree.skill_file("tool", "a.txt", "a");
  tree.skill_file("tool", "b/c.txt", "c");
  tree.note(testing::stamp(1), "broken", "## Not a title\n");
  Built built = build_tree();
  EXPECT_EQ(built.result.summary.skill_files, 2u);
  EXPECT_EQ(rows(built.index, "SELECT bundle_relative_path FROM skill_files ORDER BY 1"), (Rows{"a.txt", "b/c.txt"}));
  EXPECT_EQ(rows(built.index, "SELECT parse_status, support_file_count, install_eligible FROM skills"),
            Rows{"invalid|2|0"});
  EXPECT_EQ(scalar(built.index, "SELECT count(*) FROM documents WHERE parse_status = 'valid'"), 0);
}

// Three tasks share a stamp and so one identity. The kept row is the active copy "second", not the
// archived "first" or the later "third". The active skill likewise wins and only its support file
// is kept, and the note's link resolves to the single identity.
TEST_F(BuildTest, DuplicateIdentitiesKeepOneDocument) {
  const std::string stamp = testing::stamp(7);
  const std::string archived = tree.task("completed", stamp, "first", "# Archived copy\n", true);
  const std::string active = tree.task("in-progress", stamp, "second", "# Active copy\n");
  const std::string later = tree.task("not-started", stamp, "third", "# Later copy\n");
  tree.note(testing::stamp(8), "points", "# Points\n\nSee [[task:" + stamp + "]].\n");
  tree.skill("tool", "# Active tool\n");
  tree.skill_file("tool", "active.txt", "a");
  tree.skill("tool", "# Archived tool\n", true);
  tree.skill_file("tool", "archived.txt", "b", true);

  Built built = build_tree();
  EXPECT_TRUE(built.result.committed);
  // One task, one skill and the note.
  EXPECT_EQ(built.result.summary.documents, 3u);
  EXPECT_EQ(rows(built.index, "SELECT identity, repository_relative_path, title FROM documents "
                              "WHERE artifact_kind != 'note' ORDER BY identity"),
            (Rows{"skill:tool|.ai/knowledge/repo/skills/tool/SKILL.md|Active tool",
                  "task:" + stamp + "|" + active + "|Active copy"}));
  EXPECT_EQ(rows(built.index, "SELECT bundle_relative_path FROM skill_files"), Rows{"active.txt"});
  EXPECT_EQ(rows(built.index, "SELECT resolved_document_identity, resolution_status FROM links"),
            Rows{"task:" + stamp + "|resolved"});
  // Each copy is still reported at its own path.
  std::vector<std::string> collisions;
  for (const auto& d : built.result.diagnostics) {
    if (d.code == "MEM009" && d.message == "document identity appears at multiple canonical paths") {
      collisions.push_back(d.path);
    }
  }
  EXPECT_EQ(collisions, (Rows{".ai/_archive/knowledge/repo/skills/tool/SKILL.md", archived,
                              ".ai/knowledge/repo/skills/tool/SKILL.md", active, later}));
}

// With the third argument true, a stray file under .ai raises MEM002, and the build returns
// success but does not commit, though its summary still counts the document. The same tree built
// with false commits.
TEST_F(BuildTest, RollbackOnRequestWhenAnyDiagnosticExists) {
  tree.note(testing::stamp(1), "fine", "# Fine\n");
  tree.file(".ai/stray.md", "# Stray\n");
  auto rolled = build(discover(), database, true);
  ASSERT_TRUE(rolled.ok()) << rolled.error().display();
  EXPECT_FALSE(rolled->committed);
  ASSERT_EQ(rolled->diagnostics.size(), 1u);
  EXPECT_EQ(rolled->diagnostics[0].code, "MEM002");
  EXPECT_EQ(rolled->summary.documents, 1u);

  // build is called directly here rather than through build_from, so the database is removed by
  // hand between the runs.
  fs::remove(database);
  auto kept = build(discover(), database, false);
  ASSERT_TRUE(kept.ok());
  EXPECT_TRUE(kept->committed);
}

}  // namespace
}  // namespace vorlen::memory::engine
