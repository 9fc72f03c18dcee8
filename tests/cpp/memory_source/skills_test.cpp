// Skill bundles: names, entry kinds, the SKILL.md rule and support files.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "memory/source/helpers/skills.hpp"
#include "memory/source/main/collect_memory_sources.hpp"
#include "support/sha256.hpp"
#include "tests/cpp/memory_source/tree_fixture.hpp"

namespace vorlen::memory::source {
namespace {

using testing::ScriptedFileSystem;
using testing::TempTree;
using Diagnostics = std::vector<DiscoveryDiagnostic>;

// Ends in a slash so that appending a bundle name gives a path below the skills directory.
const std::string kSkills = ".ai/knowledge/repo/skills/";

// Keeps result order, so comparing these vectors also checks how discovery orders skill files.
std::vector<std::string> skill_file_paths(const DiscoveryResult& result) {
  std::vector<std::string> out;
  for (const auto& f : result.skill_files) out.push_back(f.repository_relative_path);
  return out;
}

TEST(Skills, BundleGivesDocumentAndSupportFiles) {
  TempTree tree;
  tree.file(kSkills + "my-skill/SKILL.md", "# My skill\n");
  tree.file(kSkills + "my-skill/references/guide.md", "guide");
  tree.file(kSkills + "my-skill/scripts/run.sh", "#!/bin/sh\n");
  tree.file(kSkills + "my-skill/references/SKILL.md");  // only the top-level one is the document

  const auto result = collect_memory_sources(tree.root());
  EXPECT_TRUE(result.diagnostics.empty());
  ASSERT_EQ(result.documents.size(), 1u);
  const DiscoveredDocument& skill = result.documents[0];
  EXPECT_EQ(skill.identity, "skill:my-skill");
  EXPECT_EQ(skill.artifact_kind, ArtifactKind::Skill);
  EXPECT_EQ(skill.task_category, TaskCategory::None);
  EXPECT_EQ(skill.lifecycle, Lifecycle::None);
  EXPECT_FALSE(skill.archived);
  EXPECT_EQ(skill.repository_relative_path, kSkills + "my-skill/SKILL.md");
  EXPECT_EQ(skill.filesystem_path, tree.path(kSkills + "my-skill/SKILL.md"));
  EXPECT_EQ(skill.basename, "SKILL.md");
  EXPECT_EQ(skill.slug, "my-skill");
  EXPECT_FALSE(skill.creation_timestamp.has_value());
  EXPECT_EQ(skill.content_sha256, support::sha256_hex("# My skill\n"));
  // "# My skill\n" is 11 bytes: 1 for "#", 1 space, 2 for "My", 1 space, 5 for "skill" and 1
  // newline.
  EXPECT_EQ(skill.byte_size, 11u);
  EXPECT_EQ(skill.git_tracking, GitTracking::Unavailable);

  EXPECT_EQ(skill_file_paths(result), (std::vector<std::string>{kSkills + "my-skill/references/SKILL.md",
                                                                kSkills + "my-skill/references/guide.md",
                                                                kSkills + "my-skill/scripts/run.sh"}));
  // Index 1 relies on the byte order checked just above.
  const DiscoveredSkillFile& guide = result.skill_files[1];
  EXPECT_EQ(guide.skill_identity, "skill:my-skill");
  EXPECT_EQ(guide.bundle_relative_path, "references/guide.md");
  EXPECT_EQ(guide.filesystem_path, tree.path(kSkills + "my-skill/references/guide.md"));
  EXPECT_EQ(guide.content_sha256, support::sha256_hex("guide"));
  EXPECT_EQ(guide.byte_size, 5u);
  EXPECT_TRUE(guide.changed_at_ns.has_value());
  EXPECT_EQ(guide.git_tracking, GitTracking::Unavailable);
  EXPECT_FALSE(guide.archived);
  EXPECT_EQ(result.skill_files[2].bundle_relative_path, "scripts/run.sh");
}

// Each bundle lacks a usable SKILL.md in a different way: missing, a symlink, a directory, lower
// case, an empty bundle, a FIFO, or a file whose open fails; every bundle gets the kind-11
// diagnostic and none of them yields a document or any skill files, so even unreadable/extra.md is
// dropped. For one path the expected list is ordered by the trailing number (9 before 11, 11
// before 12).
TEST(Skills, BundlesWithoutAUsableSkillDocument) {
  TempTree tree;
  tree.file(kSkills + "only-support/notes.md");
  tree.file(kSkills + "linked/target.md");
  tree.symlink("target.md", kSkills + "linked/SKILL.md");
  tree.file(kSkills + "as-dir/SKILL.md/inner.md");
  tree.file(kSkills + "lower/skill.md");
  tree.dir(kSkills + "empty");
  tree.fifo(kSkills + "piped/SKILL.md");
  tree.file(kSkills + "unreadable/SKILL.md");
  tree.file(kSkills + "unreadable/extra.md");
  ScriptedFileSystem fs;
  // The key is the full path in the same spelling discovery uses, as the scripted file system
  // matches paths exactly.
  fs.open_errors[tree.path(kSkills + "unreadable/SKILL.md")] = EACCES;

  const auto result = collect_memory_sources(tree.root(), fs);
  EXPECT_TRUE(result.documents.empty());
  EXPECT_TRUE(result.skill_files.empty());
  const std::string none = "skill bundle has no regular SKILL.md document";
  EXPECT_EQ(result.diagnostics,
            (Diagnostics{
                {kSkills + "as-dir/SKILL.md", none, 11},
                {kSkills + "empty/SKILL.md", none, 11},
                {kSkills + "linked/SKILL.md", "skill content is a symlink", 9},
                {kSkills + "linked/SKILL.md", none, 11},
                {kSkills + "lower/SKILL.md", none, 11},
                {kSkills + "only-support/SKILL.md", none, 11},
                {kSkills + "piped/SKILL.md", "skill content is not a regular file", 10},
                {kSkills + "piped/SKILL.md", none, 11},
                {kSkills + "unreadable/SKILL.md", none, 11},
                {kSkills + "unreadable/SKILL.md", "cannot read skill content: Permission denied (os error 13)", 12},
            }));
}

// My_Skill breaks the kebab-case rule with number 7, while con and com1, names Windows reserves
// for devices, get the same message with number 8; com0 is accepted and is the only document
// found. The FIFO inside My_Skill is not reported, which shows that a rejected bundle is not
// scanned.
TEST(Skills, SkillsDirectoryEntries) {
  TempTree tree;
  tree.file(kSkills + "My_Skill/SKILL.md");
  tree.fifo(kSkills + "My_Skill/pipe");  // would be reported if the bundle were scanned
  tree.file(kSkills + "con/SKILL.md");
  tree.file(kSkills + "com1/SKILL.md");
  tree.file(kSkills + "com0/SKILL.md");
  tree.file(kSkills + "loose.md");
  tree.fifo(kSkills + "pipe");
  tree.symlink("com0", kSkills + "alias");
  // A name that is not UTF-8 is reported under its absolute path with the bad byte shown as
  // U+FFFD, unlike the repository-relative paths of the other diagnostics.
  tree.file(kSkills + "\xFF" "bad/SKILL.md");

  const auto result = collect_memory_sources(tree.root());
  ASSERT_EQ(result.documents.size(), 1u);
  EXPECT_EQ(result.documents[0].identity, "skill:com0");
  const std::string kebab = "skill name must be ASCII kebab-case";
  const std::string named = "skills directory entries must be named bundle directories";
  EXPECT_EQ(result.diagnostics,
            (Diagnostics{
                {kSkills + "My_Skill", kebab, 7},
                {kSkills + "alias", "skill bundle is a symlink", 9},
                {kSkills + "com1", kebab, 8},
                {kSkills + "con", kebab, 8},
                {kSkills + "loose.md", named, 1},
                {kSkills + "pipe", named, 1},
                {tree.root() + "/" + kSkills + "\uFFFD" "bad", "canonical path component is not UTF-8", 2},
            }));
}

// Each bad entry in the bundle is reported on its own while the SKILL.md document and kept.md are
// still collected; the scripted EIO makes only unreadable.bin fail, and only when it is read.
TEST(Skills, ContentProblemsLeaveTheRestOfTheBundle) {
  TempTree tree;
  const std::string bundle = kSkills + "tools/";
  tree.file(bundle + "SKILL.md");
  tree.file(bundle + "kept.md");
  tree.file(bundle + "unreadable.bin");
  tree.symlink("kept.md", bundle + "deep/link.md");
  tree.fifo(bundle + "deep/pipe");
  tree.file(bundle + "odd\xFF/file.txt");
  ScriptedFileSystem fs;
  fs.read_errors[tree.path(bundle + "unreadable.bin")] = EIO;

  const auto result = collect_memory_sources(tree.root(), fs);
  ASSERT_EQ(result.documents.size(), 1u);
  EXPECT_EQ(skill_file_paths(result), (std::vector<std::string>{bundle + "kept.md"}));
  EXPECT_EQ(result.diagnostics,
            (Diagnostics{
                {bundle + "deep/link.md", "skill content is a symlink", 9},
                {bundle + "deep/pipe", "skill content is not a regular file", 10},
                {bundle + "unreadable.bin", "cannot read skill content: Input/output error (os error 5)", 12},
                // A directory name is not checked on the way down; its files cannot be placed.
                {tree.root() + "/" + bundle + "odd\uFFFD/file.txt", "path component is not UTF-8", 2},
            }));
}

// Calls the walker directly with the bundle path, without its trailing slash, passed as both
// directory arguments, then compares its raw order with the sorted order of full discovery.
TEST(Skills, ArchivedBundlesAndDepthFirstOrder) {
  TempTree tree;
  const std::string archived = ".ai/_archive/knowledge/repo/skills/old/";
  tree.file(archived + "SKILL.md");
  tree.file(archived + "a/z.md");
  tree.file(archived + "a-b.md");
  std::string deep = archived + "n";
  // Appends 500 more levels, so the leaf sits 501 directories below the bundle and the walk must
  // handle very deep nesting.
  for (int i = 0; i < 500; ++i) deep += "/n";
  tree.file(deep + "/leaf.md");

  const DiscoveryContext context{tree.root(), system_file_system()};
  DiscoveryResult walked;
  const std::string bundle = tree.path(archived.substr(0, archived.size() - 1));
  EXPECT_TRUE(scan_skill_files(context, bundle, bundle, "skill:old", true, walked));
  // A subdirectory is finished before the entries after it.
  ASSERT_EQ(walked.skill_files.size(), 3u);
  // Depth-first from the listing: the directory "a" comes before "a-b.md" because it is a prefix
  // of that name, so its z.md is emitted first.
  EXPECT_EQ(walked.skill_files[0].bundle_relative_path, "a/z.md");
  EXPECT_EQ(walked.skill_files[1].bundle_relative_path, "a-b.md");
  EXPECT_EQ(walked.skill_files[2].bundle_relative_path, deep.substr(archived.size()) + "/leaf.md");

  const auto result = collect_memory_sources(tree.root());
  EXPECT_TRUE(result.diagnostics.empty());
  ASSERT_EQ(result.documents.size(), 1u);
  EXPECT_TRUE(result.documents[0].archived);
  ASSERT_EQ(result.skill_files.size(), 3u);
  // After discovery sorts by path, "a-b.md" comes first because '-' (0x2D) is a lower byte than
  // '/' (0x2F).
  EXPECT_EQ(result.skill_files[0].bundle_relative_path, "a-b.md");  // sorted by path afterwards
  EXPECT_EQ(result.skill_files[1].bundle_relative_path, "a/z.md");
  for (const auto& file : result.skill_files) EXPECT_TRUE(file.archived);
}

}  // namespace
}  // namespace vorlen::memory::source
