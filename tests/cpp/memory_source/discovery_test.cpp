// The walk of the canonical tree: records, the diagnostics of each level, and the final order.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "memory/source/main/collect_memory_sources.hpp"
#include "support/sha256.hpp"
#include "tests/cpp/memory_source/tree_fixture.hpp"

namespace vorlen::memory::source {
namespace {

using testing::document_name;
using testing::kStamp;
using testing::kStamp2;
using testing::ScriptedFileSystem;
using testing::TempTree;
using Diagnostics = std::vector<DiscoveryDiagnostic>;

// Lists the repository-relative paths in result order, so one comparison checks both which
// documents were found and how they are sorted.
std::vector<std::string> document_paths(const DiscoveryResult& result) {
  std::vector<std::string> out;
  for (const auto& d : result.documents) out.push_back(d.repository_relative_path);
  return out;
}

// An absent .ai directory, or an absent repository root, is not an error: both give an entirely
// empty result.
TEST(Discovery, MissingOrUnusableMemoryRoot) {
  TempTree tree;
  const auto empty = collect_memory_sources(tree.root());
  EXPECT_TRUE(empty.documents.empty() && empty.skill_files.empty() && empty.diagnostics.empty());

  const auto no_root = collect_memory_sources(tree.path("does-not-exist"));
  EXPECT_TRUE(no_root.documents.empty() && no_root.skill_files.empty() && no_root.diagnostics.empty());

  // When the root is a plain file, inspecting root/.ai fails with ENOTDIR. The kind 12 diagnostic
  // still names ".ai" relative to the root and carries the system text and errno.
  tree.file("plain-file");
  EXPECT_EQ(collect_memory_sources(tree.path("plain-file")).diagnostics,
            (Diagnostics{{".ai", "cannot inspect directory: Not a directory (os error 20)", 12}}));

  // A regular file named .ai gets kind 10 and is not read.
  TempTree as_file;
  as_file.file(".ai");
  EXPECT_EQ(collect_memory_sources(as_file.root()).diagnostics,
            (Diagnostics{{".ai", "canonical directory path is not a directory", 10}}));

  // .ai is a link to a tree that holds a valid task. The link is reported with kind 9 and is not
  // followed, so no documents are found.
  TempTree as_link;
  as_link.file("elsewhere/tasks/completed/" + document_name(kStamp, "FIX-x"));
  as_link.symlink("elsewhere", ".ai");
  const auto linked = collect_memory_sources(as_link.root());
  EXPECT_TRUE(linked.documents.empty());
  EXPECT_EQ(linked.diagnostics, (Diagnostics{{".ai", "canonical directory is a symlink", 9}}));
}

// Covers all five live task lifecycles, three archived ones, and live and archived notes and
// decisions. It then checks the bytewise path order and the fields of one note, one archived task
// and one in-progress task.
TEST(Discovery, CanonicalTreeGivesSortedDocuments) {
  TempTree tree;
  const std::string lifecycles[] = {"not-started", "in-progress", "completed", "cancelled", "superseded"};
  for (const auto& lifecycle : lifecycles) {
    tree.file(".ai/tasks/" + lifecycle + "/" + document_name(kStamp, "CHORE-" + lifecycle));
  }
  // The archive takes only finished lifecycles; StructuralEntriesOutOfPlace shows in-progress and
  // not-started under the archive being rejected.
  for (const char* lifecycle : {"completed", "cancelled", "superseded"}) {
    tree.file(std::string(".ai/_archive/tasks/") + lifecycle + "/" + document_name(kStamp2, "SPIKE-old"));
  }
  // "# Why\n" is six bytes, which the size and digest checks below rely on.
  tree.file(".ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-why"), "# Why\n");
  tree.file(".ai/knowledge/repo/decisions/" + document_name(kStamp, "ADR-use-icu"));
  tree.file(".ai/_archive/knowledge/repo/notes/" + document_name(kStamp2, "NOTE-gone"));
  tree.file(".ai/_archive/knowledge/repo/decisions/" + document_name(kStamp2, "ADR-gone"));

  // The three SPIKE-old copies share a timestamp and a name, so only kinds 13 and 14 may appear.
  const auto result = collect_memory_sources(tree.root());
  // The three archived tasks share an identity and a basename: nothing else is reported.
  for (const auto& d : result.diagnostics) EXPECT_TRUE(d.kind == 13 || d.kind == 14) << d.path;
  // "_archive" sorts before "knowledge" and "tasks". Inside a directory, lifecycle names sort
  // alphabetically (cancelled, completed, in-progress, ...), not in lifecycle order.
  EXPECT_EQ(document_paths(result), (std::vector<std::string>{
                                        ".ai/_archive/knowledge/repo/decisions/" + document_name(kStamp2, "ADR-gone"),
                                        ".ai/_archive/knowledge/repo/notes/" + document_name(kStamp2, "NOTE-gone"),
                                        ".ai/_archive/tasks/cancelled/" + document_name(kStamp2, "SPIKE-old"),
                                        ".ai/_archive/tasks/completed/" + document_name(kStamp2, "SPIKE-old"),
                                        ".ai/_archive/tasks/superseded/" + document_name(kStamp2, "SPIKE-old"),
                                        ".ai/knowledge/repo/decisions/" + document_name(kStamp, "ADR-use-icu"),
                                        ".ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-why"),
                                        ".ai/tasks/cancelled/" + document_name(kStamp, "CHORE-cancelled"),
                                        ".ai/tasks/completed/" + document_name(kStamp, "CHORE-completed"),
                                        ".ai/tasks/in-progress/" + document_name(kStamp, "CHORE-in-progress"),
                                        ".ai/tasks/not-started/" + document_name(kStamp, "CHORE-not-started"),
                                        ".ai/tasks/superseded/" + document_name(kStamp, "CHORE-superseded"),
                                    }));

  // Index 6 in the order above is the live NOTE-why.
  const DiscoveredDocument& note = result.documents[6];
  // The identity is the kind prefix plus the timestamp, with no slug.
  EXPECT_EQ(note.identity, "note:" + std::string(kStamp));
  EXPECT_EQ(note.artifact_kind, ArtifactKind::Note);
  EXPECT_EQ(note.task_category, TaskCategory::None);
  EXPECT_EQ(note.lifecycle, Lifecycle::None);
  EXPECT_FALSE(note.archived);
  // filesystem_path is the root joined with the repository-relative path.
  EXPECT_EQ(note.filesystem_path, tree.path(note.repository_relative_path));
  EXPECT_EQ(note.basename, document_name(kStamp, "NOTE-why"));
  EXPECT_EQ(note.slug, "why");
  EXPECT_EQ(note.creation_timestamp, std::string(kStamp));
  // The digest is taken over the exact file bytes, including the newline.
  EXPECT_EQ(note.content_sha256, support::sha256_hex("# Why\n"));
  EXPECT_EQ(note.byte_size, 6u);
  EXPECT_EQ(note.git_tracking, GitTracking::Unavailable);
  // The modification time is checked against lstat of the same path, seconds and nanoseconds
  // separately, so no precision may be lost; the change time is only required to be present.
  struct stat st {};
  ASSERT_EQ(::lstat(note.filesystem_path.c_str(), &st), 0);
  EXPECT_EQ(note.modified_at_ns, (FileTime{st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)}));
  EXPECT_TRUE(note.changed_at_ns.has_value());

  // Index 3 is the archived copy under completed. Its lifecycle comes from the directory name, and
  // the archived flag from the _archive prefix.
  const DiscoveredDocument& archived = result.documents[3];
  EXPECT_EQ(archived.identity, "task:" + std::string(kStamp2));
  EXPECT_EQ(archived.task_category, TaskCategory::Spike);
  EXPECT_EQ(archived.lifecycle, Lifecycle::Completed);
  EXPECT_TRUE(archived.archived);

  // Index 9 is CHORE-in-progress. Its slug is everything after the "CHORE-" prefix, so it reads
  // "in-progress" just like the lifecycle.
  const DiscoveredDocument& progress = result.documents[9];
  EXPECT_EQ(progress.lifecycle, Lifecycle::InProgress);
  EXPECT_EQ(progress.task_category, TaskCategory::Chore);
  EXPECT_EQ(progress.slug, "in-progress");
  EXPECT_FALSE(progress.archived);
}

// Entries directly under .ai with names not expected at that level are reported whatever their
// type. README.md gets kind 0, while the directory, the fifo and the file named knowledge get kind
// 1.
TEST(Discovery, RootEntries) {
  TempTree tree;
  tree.file(".ai/README.md");
  tree.dir(".ai/notes");
  tree.dir(".ai/dir.md");
  tree.fifo(".ai/pipe.md");
  tree.file(".ai/knowledge");  // a file named like a structural directory
  // A valid task sits outside .ai, and the link below points the tasks directory at it.
  tree.file("outside/completed/" + document_name(kStamp, "FIX-x"));
  // A structural name that is a link gets kind 9, and its target is never listed.
  tree.symlink("../outside", ".ai/tasks");
  // A name that is not UTF-8 cannot be made repository-relative. Its diagnostic therefore uses the
  // whole root-prefixed path with U+FFFD in place of the bad byte.
  tree.file(".ai/\xFF" "bad");
  // A link with a bad name is still reported as a link, also under the whole lossy path.
  tree.symlink("../outside", ".ai/\xFE" "link");

  const auto result = collect_memory_sources(tree.root());
  EXPECT_TRUE(result.documents.empty());  // the linked tasks directory is not walked
  EXPECT_EQ(result.diagnostics,
            (Diagnostics{
                {".ai/README.md", "root entry is not part of the canonical memory tree", 0},
                {".ai/dir.md", "root entry is not part of the canonical memory tree", 1},
                {".ai/knowledge", "root entry is not part of the canonical memory tree", 1},
                {".ai/notes", "root entry is not part of the canonical memory tree", 1},
                {".ai/pipe.md", "root entry is not part of the canonical memory tree", 1},
                {".ai/tasks", "canonical structural entry is a symlink", 9},
                {tree.root() + "/.ai/\uFFFD" "bad", "canonical path component is not UTF-8", 2},
                // A link is reported as a link whatever its name.
                {tree.root() + "/.ai/\uFFFD" "link", "canonical structural entry is a symlink", 9},
            }));
}

// Each level reports names that do not belong at that level and does not walk them: a lifecycle
// the archive does not take, a file where a directory is expected, and a loose document under
// tasks. The only document found is the one in a valid archived lifecycle.
TEST(Discovery, StructuralEntriesOutOfPlace) {
  TempTree tree;
  tree.dir(".ai/tasks/done");
  // A valid document name directly under tasks, outside any lifecycle directory, is still an
  // unknown entry.
  tree.file(".ai/tasks/" + document_name(kStamp, "FIX-loose"));
  tree.dir(".ai/tasks/completed");
  // The link named cancelled points at a real lifecycle directory but is reported as a link, so
  // completed, which is empty, is not walked twice.
  tree.symlink("completed", ".ai/tasks/cancelled");
  tree.dir(".ai/_archive/tasks/in-progress");
  tree.dir(".ai/_archive/tasks/not-started");
  tree.file(".ai/_archive/tasks/completed/" + document_name(kStamp, "FIX-done"));
  tree.dir(".ai/_archive/repo");
  tree.file(".ai/_archive/notes.md");
  tree.dir(".ai/knowledge/notes");
  // A file named notes where a directory is expected gets kind 1 (unknown entry), not kind 10.
  tree.file(".ai/knowledge/repo/notes");
  tree.dir(".ai/knowledge/repo/tasks");
  // An empty decisions directory gives neither documents nor diagnostics.
  tree.dir(".ai/knowledge/repo/decisions");
  tree.symlink("decisions", ".ai/knowledge/repo/skills");

  const auto result = collect_memory_sources(tree.root());
  EXPECT_EQ(document_paths(result),
            (std::vector<std::string>{".ai/_archive/tasks/completed/" + document_name(kStamp, "FIX-done")}));
  EXPECT_TRUE(result.documents[0].archived);
  // Below the root the message drops the "root " prefix used for direct children of .ai.
  const std::string unknown = "entry is not part of the canonical memory tree";
  EXPECT_EQ(result.diagnostics,
            (Diagnostics{
                {".ai/_archive/notes.md", unknown, 1},
                {".ai/_archive/repo", unknown, 1},
                {".ai/_archive/tasks/in-progress", unknown, 1},
                {".ai/_archive/tasks/not-started", unknown, 1},
                {".ai/knowledge/notes", unknown, 1},
                {".ai/knowledge/repo/notes", unknown, 1},
                {".ai/knowledge/repo/skills", "canonical structural entry is a symlink", 9},
                {".ai/knowledge/repo/tasks", unknown, 1},
                {".ai/tasks/" + document_name(kStamp, "FIX-loose"), unknown, 1},
                {".ai/tasks/cancelled", "canonical structural entry is a symlink", 9},
                {".ai/tasks/done", unknown, 1},
            }));
}

// Each entry of a document directory must be a regular file whose name parses for that directory's
// kind. The parse failure code becomes the diagnostic kind (3, 4, 5, 6, 7, matching
// DocumentNames), and only FIX-ok survives.
TEST(Discovery, DocumentDirectoryEntries) {
  TempTree tree;
  const std::string tasks = ".ai/tasks/completed/";
  const std::string notes = ".ai/knowledge/repo/notes/";
  const std::string decisions = ".ai/knowledge/repo/decisions/";
  tree.file(tasks + ".DS_Store");
  // The day of month does not exist in that month, so the timestamp check fails with 4.
  tree.file(tasks + "20250231T000000_000000Z__FIX-x.md");
  tree.file(tasks + document_name(kStamp, "feat-lower"));
  tree.file(tasks + document_name(kStamp, "FIX-Bad_Slug"));
  tree.file(tasks + document_name(kStamp, "FIX-ok"));
  tree.file(notes + "2025__NOTE-x.md");
  // A subdirectory gets kind 1 and the fifo gets kind 10, both under the same message.
  tree.dir(notes + "sub");
  tree.fifo(notes + "pipe");
  // The link points at a name that does not exist; it is reported as a link without being
  // followed.
  tree.symlink(document_name(kStamp, "NOTE-real"), notes + document_name(kStamp2, "NOTE-link"));
  tree.file(notes + "\xFF" + document_name(kStamp, "NOTE-x"));
  // A NOTE name inside decisions fails with 5, the same code parse_document_name gives a NOTE name
  // checked as a Decision.
  tree.file(decisions + document_name(kStamp, "NOTE-misfiled"));
  tree.file(decisions + "adr.txt");

  const auto result = collect_memory_sources(tree.root());
  EXPECT_EQ(document_paths(result), (std::vector<std::string>{tasks + document_name(kStamp, "FIX-ok")}));
  // Sorted by path, so decisions come before notes and notes before tasks.
  EXPECT_EQ(result.diagnostics,
            (Diagnostics{
                {decisions + document_name(kStamp, "NOTE-misfiled"), "invalid canonical Decision filename", 5},
                {decisions + "adr.txt", "invalid canonical Decision filename", 3},
                {notes + document_name(kStamp2, "NOTE-link"), "canonical document is a symlink", 9},
                {notes + "2025__NOTE-x.md", "invalid canonical Note filename", 4},
                {notes + "pipe", "document directory contains a non-document entry", 10},
                {notes + "sub", "document directory contains a non-document entry", 1},
                {tasks + ".DS_Store", "invalid canonical Task filename", 3},
                {tasks + document_name(kStamp, "FIX-Bad_Slug"), "invalid canonical Task filename", 7},
                {tasks + document_name(kStamp, "feat-lower"), "invalid canonical Task filename", 6},
                {tasks + "20250231T000000_000000Z__FIX-x.md", "invalid canonical Task filename", 4},
                {tree.root() + "/" + notes + "\uFFFD" + document_name(kStamp, "NOTE-x"),
                 "canonical path component is not UTF-8", 2},
            }));
}

// Identity depends on kind and timestamp only. The slug change in renamed keeps the task identity,
// while the note on the same timestamp stays apart because of its "note:" prefix.
TEST(Discovery, SharedTimestampsShareAnIdentity) {
  TempTree tree;
  const std::string a = ".ai/tasks/completed/" + document_name(kStamp, "FIX-one");
  const std::string b = ".ai/tasks/in-progress/" + document_name(kStamp, "FIX-one");
  const std::string renamed = ".ai/tasks/not-started/" + document_name(kStamp, "FIX-renamed");
  const std::string note = ".ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-one");
  for (const auto& path : {a, b, renamed, note}) tree.file(path);

  const auto result = collect_memory_sources(tree.root());
  // In path order: the note under knowledge first, then the completed, in-progress and not-started
  // tasks.
  ASSERT_EQ(result.documents.size(), 4u);
  EXPECT_EQ(result.documents[1].identity, "task:" + std::string(kStamp));
  EXPECT_EQ(result.documents[3].identity, result.documents[1].identity);  // the slug is no part of it
  EXPECT_EQ(result.documents[0].identity, "note:" + std::string(kStamp));
  // Ordered by path, and on one path by kind.
  EXPECT_EQ(result.diagnostics,
            (Diagnostics{
                {a, "document identity appears at multiple canonical paths", 13},
                {a, "document basename appears at multiple canonical paths", 14},
                {b, "document identity appears at multiple canonical paths", 13},
                {b, "document basename appears at multiple canonical paths", 14},
                {renamed, "document identity appears at multiple canonical paths", 13},
            }));
}

// The root is given relative to the working directory. Repository paths are stripped of it, but
// filesystem paths keep "./repo" exactly as spelled.
TEST(Discovery, RelativeRootKeepsItsSpelling) {
  TempTree tree;
  tree.file("repo/.ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-x"));
  tree.dir("repo/.ai/stray");
  // The working directory is changed so "./repo" resolves into the temporary tree. It is restored
  // before any check on the result, so a failing check leaves the process where it started.
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(tree.root().c_str()), 0);
  const auto result = collect_memory_sources("./repo");
  ASSERT_EQ(::chdir(previous), 0);
  ASSERT_EQ(result.documents.size(), 1u);
  EXPECT_EQ(result.documents[0].repository_relative_path,
            ".ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-x"));
  EXPECT_EQ(result.documents[0].filesystem_path.native(),
            "./repo/.ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-x"));
  // The stray directory is named relative to the repository, not as "./repo/.ai/stray".
  EXPECT_EQ(result.diagnostics,
            (Diagnostics{{".ai/stray", "root entry is not part of the canonical memory tree", 1}}));
}

// Each scripted failure becomes a kind 12 diagnostic on the path where it happened, and the walk
// carries on with siblings; only kept and the archived FIX-a survive.
TEST(Discovery, FileSystemFailuresBecomeDiagnostics) {
  TempTree tree;
  const std::string completed = ".ai/tasks/completed/";
  const std::string unreadable = completed + document_name(kStamp, "FIX-unreadable");
  const std::string swapped = completed + document_name(kStamp, "FIX-swapped");
  const std::string kept = completed + document_name(kStamp2, "FIX-kept");
  const std::string other_stamp = "20200101T000000_000000Z";
  tree.file(unreadable);
  tree.file(kept);
  // On disk, swapped is a link to a file outside the tree.
  tree.file("outside");
  tree.symlink(tree.path("outside"), swapped);
  tree.file(".ai/tasks/cancelled/" + document_name(kStamp, "FIX-hidden"));
  tree.file(".ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-hidden"));
  tree.file(".ai/tasks/superseded/" + document_name(kStamp2, "FIX-unclassified"));
  tree.file(".ai/_archive/tasks/completed/" + document_name(other_stamp, "FIX-a"));
  tree.file(".ai/_archive/tasks/completed/" + document_name(other_stamp, "FIX-b"));

  ScriptedFileSystem fs;
  // Opening this document fails with EACCES, which appears in the message as "Permission denied
  // (os error 13)".
  fs.open_errors[tree.path(unreadable)] = EACCES;
  // lstat of swapped answers with the metadata of outside, so the first look sees a regular file
  // and the read must catch the link.
  fs.lstat_as[tree.path(swapped)] = tree.path("outside");  // listed as a file, a link by the time it is read
  // A fixed listing of completed, with types, so the swapped entry is presented as Regular; the
  // trailing slash is cut to match the directory key.
  fs.listings[tree.path(completed.substr(0, completed.size() - 1))] = {
      {document_name(kStamp, "FIX-swapped"), FileType::Regular},
      {document_name(kStamp, "FIX-unreadable"), FileType::Regular},
      {document_name(kStamp2, "FIX-kept"), FileType::Regular}};
  // The lstat of the cancelled directory fails, so FIX-hidden is never seen, and the message says
  // "cannot inspect directory".
  fs.lstat_errors[tree.path(".ai/tasks/cancelled")] = EACCES;
  // Opening the notes listing fails with EMFILE, so NOTE-hidden is lost and the message says
  // "cannot read directory".
  fs.list_open_errors[tree.path(".ai/knowledge/repo/notes")] = EMFILE;
  // This listing carries no types, so each entry is classified with lstat. That lstat fails with
  // ENAMETOOLONG and the entry is dropped with "cannot classify directory entry".
  fs.untyped_listings.insert(tree.path(".ai/tasks/superseded"));
  fs.lstat_errors[tree.path(".ai/tasks/superseded/" + document_name(kStamp2, "FIX-unclassified"))] = ENAMETOOLONG;
  // The archive listing yields FIX-a and then fails with EIO. FIX-a is still collected, FIX-b is
  // never listed, and the diagnostic names the directory.
  fs.listings[tree.path(".ai/_archive/tasks/completed")] = {{document_name(other_stamp, "FIX-a"), FileType::Regular}};
  fs.list_read_errors[tree.path(".ai/_archive/tasks/completed")] = EIO;

  // The same walk, but every file system call goes to the scripted fs.
  const auto result = collect_memory_sources(tree.root(), fs);
  EXPECT_EQ(document_paths(result), (std::vector<std::string>{
                                        ".ai/_archive/tasks/completed/" + document_name(other_stamp, "FIX-a"),
                                        kept,
                                    }));
  // Each message is a context phrase followed by the system text and "(os error N)".
  EXPECT_EQ(result.diagnostics,
            (Diagnostics{
                {".ai/_archive/tasks/completed", "cannot inspect directory entry: Input/output error (os error 5)", 12},
                {".ai/knowledge/repo/notes", "cannot read directory: Too many open files (os error 24)", 12},
                {".ai/tasks/cancelled", "cannot inspect directory: Permission denied (os error 13)", 12},
                {swapped, "cannot read canonical document: source became a symlink while it was being read", 12},
                {unreadable, "cannot read canonical document: Permission denied (os error 13)", 12},
                {".ai/tasks/superseded/" + document_name(kStamp2, "FIX-unclassified"),
                 "cannot classify directory entry: File name too long (os error 36)", 12},
            }));
}

}  // namespace
}  // namespace vorlen::memory::source
