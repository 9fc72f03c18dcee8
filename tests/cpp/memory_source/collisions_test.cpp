// Identity, basename and letter-case collisions across the whole tree.
#include <gtest/gtest.h>

#include <string>

#include "memory/source/main/collect_memory_sources.hpp"
#include "tests/cpp/memory_source/tree_fixture.hpp"

namespace vorlen::memory::source {
namespace {

using testing::document_name;
using testing::kStamp;
using testing::TempTree;
using Diagnostics = std::vector<DiscoveryDiagnostic>;

// Prefix of the live skills directory; the archived skill bundle below is written out in full
// because it sits under .ai/_archive.
const std::string kSkills = ".ai/knowledge/repo/skills/";
// The three messages expected below, each paired with its own kind number: 13 for identity, 14 for
// basename and 15 for letter case.
const std::string kIdentity = "document identity appears at multiple canonical paths";
const std::string kBasename = "document basename appears at multiple canonical paths";
const std::string kCase = "canonical source paths differ only by case";

// The three tasks share one timestamp, so they share one identity even though their slugs and
// lifecycles differ. The live and archived NOTE-kept files share both identity and basename, so
// only those two also get the kind 14 diagnostic.
TEST(Collisions, IdentityAndBasename) {
  TempTree tree;
  const std::string one = ".ai/tasks/completed/" + document_name(kStamp, "FIX-one");
  const std::string two = ".ai/tasks/in-progress/" + document_name(kStamp, "FIX-two");
  const std::string three = ".ai/tasks/not-started/" + document_name(kStamp, "FEAT-three");
  const std::string archived = ".ai/_archive/knowledge/repo/notes/" + document_name(kStamp, "NOTE-kept");
  const std::string active = ".ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-kept");
  for (const auto& path : {one, two, three, archived, active}) tree.file(path);
  tree.file(kSkills + "alpha/SKILL.md");
  tree.file(kSkills + "beta/SKILL.md");  // two SKILL.md of different skills are no basename collision
  // This bundle collides by identity with the live alpha bundle but not with beta, so a skill's
  // identity follows its bundle name and not the file name SKILL.md.
  tree.file(".ai/_archive/knowledge/repo/skills/alpha/SKILL.md");

  const auto result = collect_memory_sources(tree.root());
  // The eight are the five dated documents plus the three SKILL.md files, and every duplicate
  // stays in the result.
  EXPECT_EQ(result.documents.size(), 8u);  // nothing is removed
  // Sorted by path and then by kind. '_' sorts below 'k' and 't', so the archive entries come
  // first, and archived notes come before archived skills.
  EXPECT_EQ(result.diagnostics, (Diagnostics{
                                    {archived, kIdentity, 13},
                                    {archived, kBasename, 14},
                                    {".ai/_archive/knowledge/repo/skills/alpha/SKILL.md", kIdentity, 13},
                                    {active, kIdentity, 13},
                                    {active, kBasename, 14},
                                    {kSkills + "alpha/SKILL.md", kIdentity, 13},
                                    {one, kIdentity, 13},
                                    {two, kIdentity, 13},
                                    {three, kIdentity, 13},
                                }));
}

// All fourteen names sit in one skill bundle. Its SKILL.md counts as the one document and the
// other thirteen as skill files. Each name that lowers to the same spelling as another is reported
// on both paths with kind 15.
TEST(Collisions, PathsThatDifferOnlyByCase) {
  TempTree tree;
  const std::string bundle = kSkills + "cases/";
  for (const char* name : {"SKILL.md", "skill.md", "README.md", "readme.md", "Straße.md", "STRASSE.md", "ÄRGER.md",
                           "ärger.md", "\u212A.md", "k.md", "ΟΔΟΣ/x.md", "οδος/x.md", "ΚΟΣΜΟΣ/x.md", "κοσμοσ/x.md"}) {
    tree.file(bundle + name);
  }
  const auto result = collect_memory_sources(tree.root());
  // Only SKILL.md is a document; skill.md, which differs from it only by case, is kept as a plain
  // skill file.
  ASSERT_EQ(result.documents.size(), 1u);
  // Thirteen skill files means none of the colliding names is dropped.
  EXPECT_EQ(result.skill_files.size(), 13u);
  // Collected in diagnostic order, which is bytewise over UTF-8: ASCII capitals, then ASCII
  // lowercase, then the two-byte Latin and Greek letters, and last the three-byte code point that
  // lowers to 'k'.
  std::vector<std::string> collided;
  // Every diagnostic must be a case collision. Its path is cut to the part below the bundle so the
  // expected list reads as names.
  for (const auto& d : result.diagnostics) {
    EXPECT_EQ(d.kind, 15);
    EXPECT_EQ(d.message, kCase);
    collided.push_back(d.path.substr(bundle.size()));
  }
  // "ß" lowers to itself, so Straße and STRASSE stay apart; a capital sigma at
  // the end of a word lowers to "ς", so ΚΟΣΜΟΣ does not meet κοσμοσ.
  EXPECT_EQ(collided, (std::vector<std::string>{"README.md", "SKILL.md", "k.md", "readme.md", "skill.md",
                                                "ÄRGER.md", "ärger.md", "ΟΔΟΣ/x.md", "οδος/x.md", "\u212A.md"}));
}

// None of these pairs clash. FIX-a appears under two different timestamps, the note has a
// different kind, and both the SKILL.md files and the ref.md files belong to different bundles.
TEST(Collisions, NoDuplicatesNoDiagnostics) {
  TempTree tree;
  tree.file(".ai/tasks/completed/" + document_name(kStamp, "FIX-a"));
  // A second timestamp gives this FIX-a its own identity. Its basename also differs, because the
  // timestamp is part of the file name.
  tree.file(".ai/tasks/completed/" + document_name("20250131T235959_000001Z", "FIX-a"));
  // The note shares the first task's timestamp but not its identity, since identities carry the
  // kind prefix ("note:" against "task:").
  tree.file(".ai/knowledge/repo/notes/" + document_name(kStamp, "NOTE-a"));
  tree.file(kSkills + "a/SKILL.md");
  // ref.md appears in both bundles, yet nothing is reported, because the basename check does not
  // cover skill files.
  tree.file(kSkills + "a/ref.md");
  tree.file(kSkills + "b/SKILL.md");
  tree.file(kSkills + "b/ref.md");
  EXPECT_TRUE(collect_memory_sources(tree.root()).diagnostics.empty());
}

}  // namespace
}  // namespace vorlen::memory::source
