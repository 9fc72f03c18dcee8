// The document file-name grammar and the skill-name rule.
#include <gtest/gtest.h>

#include <string>

#include "memory/source/helpers/document_names.hpp"

namespace vorlen::memory::source {
namespace {

// A marker outside every failure code these tests expect (3 to 8), meaning the name must parse.
constexpr std::uint8_t kValid = 255;

struct NameCase {
  std::string name;
  ArtifactKind kind;
  // A parse failure code from 3 to 8, or kValid when the name must parse.
  std::uint8_t code;  // kValid when the name parses
};

// Codes rise with the order of checks: shape, extension and the "__" separator give 3, the
// timestamp gives 4, a prefix wrong for the kind gives 5 (Note, Decision) or 6 (Task), and the
// slug gives 7. For example, "README.md" stops at 3 before any timestamp is read. February 29
// passes only in a year divisible by 4 and, for a century, by 400. The timestamp has a fixed
// length, so one extra digit before "__" fails with 4. Slugs must start with a lowercase letter
// and use single hyphens between groups of lowercase letters and digits.
TEST(DocumentNames, FailureCodesFollowTheOrderOfChecks) {
  const NameCase cases[] = {
      {"20250131T235959_000000Z__FEAT-add-login.md", ArtifactKind::Task, kValid},
      {"20240229T120000_000000Z__NOTE-leap.md", ArtifactKind::Note, kValid},
      {"20000229T000000_000000Z__ADR-leap.md", ArtifactKind::Decision, kValid},
      {"00000229T000000_000000Z__ADR-year-zero.md", ArtifactKind::Decision, kValid},  // 0000 is divisible by 400
      {"99991231T235959_999999Z__FIX-a.md", ArtifactKind::Task, kValid},
      {"20230229T000000_000000Z__NOTE-x.md", ArtifactKind::Note, 4},
      {"19000229T000000_000000Z__NOTE-x.md", ArtifactKind::Note, 4},
      {"20250101T000060_000000Z__NOTE-x.md", ArtifactKind::Note, 4},  // second 60
      {"20250101T006000_000000Z__NOTE-x.md", ArtifactKind::Note, 4},
      {"20250101T240000_000000Z__NOTE-x.md", ArtifactKind::Note, 4},
      {"20251301T000000_000000Z__NOTE-x.md", ArtifactKind::Note, 4},
      {"20250001T000000_000000Z__NOTE-x.md", ArtifactKind::Note, 4},
      {"20250100T000000_000000Z__NOTE-x.md", ArtifactKind::Note, 4},
      {"20250431T000000_000000Z__NOTE-x.md", ArtifactKind::Note, 4},
      {"20250101X000000_000000Z__NOTE-x.md", ArtifactKind::Note, 4},
      {"20250101T000000-000000Z__NOTE-x.md", ArtifactKind::Note, 4},
      {"20250101T000000_000000z__NOTE-x.md", ArtifactKind::Note, 4},
      {"2025010aT000000_000000Z__NOTE-x.md", ArtifactKind::Note, 4},
      {"20250101T000000_000000Z0__NOTE-x.md", ArtifactKind::Note, 4},
      {"2025__NOTE-x.md", ArtifactKind::Note, 4},
      {"README.md", ArtifactKind::Note, 3},
      {".DS_Store", ArtifactKind::Task, 3},
      {"20250131T235959_000000Z__FEAT-add-login", ArtifactKind::Task, 3},
      {"20250131T235959_000000Z__FEAT-add-login.MD", ArtifactKind::Task, 3},
      {"20250131T235959_000000Z_FEAT-x.md", ArtifactKind::Task, 3},
      {"20250131T235959_000000Z__feat-add-login.md", ArtifactKind::Task, 6},
      {"20250131T235959_000000Z__NOTE-x.md", ArtifactKind::Task, 6},
      {"20250131T235959_000000Z__NOTE-x.md", ArtifactKind::Decision, 5},
      {"20250131T235959_000000Z__ADR-x.md", ArtifactKind::Note, 5},
      {"20250131T235959_000000Z__FIX-.md", ArtifactKind::Task, 7},
      {"20250131T235959_000000Z__FIX--a.md", ArtifactKind::Task, 7},
      {"20250131T235959_000000Z__FIX-a-.md", ArtifactKind::Task, 7},
      {"20250131T235959_000000Z__FIX-a--b.md", ArtifactKind::Task, 7},
      {"20250131T235959_000000Z__FIX-A.md", ArtifactKind::Task, 7},
      {"20250131T235959_000000Z__FIX-a_b.md", ArtifactKind::Task, 7},
      {"20250131T235959_000000Z__FIX-2fa-x.md", ArtifactKind::Task, 7},
      {"20250131T235959_000000Z__FIX-a.b.md", ArtifactKind::Task, 7},
      {"20250131T235959_000000Z__FIX-a__b.md", ArtifactKind::Task, 7},
      {"20250131T235959_000000Z__FIX-a.md", ArtifactKind::Task, kValid},
      {"20250131T235959_000000Z__FIX-a-2b9.md", ArtifactKind::Task, kValid},
  };
  // A valid case that fails prints its code; a failing case must give exactly its expected code.
  for (const NameCase& c : cases) {
    const auto parsed = parse_document_name(c.name, c.kind);
    if (c.code == kValid) {
      EXPECT_TRUE(parsed.ok()) << c.name << " gave " << int(parsed.ok() ? 0 : parsed.error());
    } else {
      ASSERT_FALSE(parsed.ok()) << c.name;
      EXPECT_EQ(parsed.error(), c.code) << c.name;
    }
  }
}

// A valid name splits into timestamp, slug and task category; the category prefix is removed from
// the slug.
TEST(DocumentNames, ValidNamesComeApart) {
  const auto feat = parse_document_name("20250131T235959_000000Z__FEAT-add-login.md", ArtifactKind::Task);
  ASSERT_TRUE(feat.ok());
  EXPECT_EQ(*feat, (DocumentNameParts{"20250131T235959_000000Z", "add-login", TaskCategory::Feature}));

  // Each of the six task prefixes maps to its own category.
  const struct {
    std::string prefix;
    TaskCategory category;
  } prefixes[] = {{"SPIKE-", TaskCategory::Spike},      {"FIX-", TaskCategory::Fix},
                  {"PERF-", TaskCategory::Performance}, {"FEAT-", TaskCategory::Feature},
                  {"REFACTOR-", TaskCategory::Refactor}, {"CHORE-", TaskCategory::Chore}};
  for (const auto& p : prefixes) {
    const auto parsed = parse_document_name("20250131T235959_000000Z__" + p.prefix + "x.md", ArtifactKind::Task);
    ASSERT_TRUE(parsed.ok()) << p.prefix;
    EXPECT_EQ(parsed->task_category, p.category);
  }
  // Notes parse with category None and keep their slug hyphens.
  const auto note = parse_document_name("20250131T235959_999999Z__NOTE-why-now.md", ArtifactKind::Note);
  ASSERT_TRUE(note.ok());
  EXPECT_EQ(*note, (DocumentNameParts{"20250131T235959_999999Z", "why-now", TaskCategory::None}));
}

// The grammar is checked first (7) and reserved names after (8), so the uppercase "CON" fails with
// 7 and never reaches the reserved list. com and lpt followed by one digit from 1 to 9, plus con,
// prn, aux and nul, give 8, while com0, com10, bare lpt and con1 pass. The empty name fails the
// grammar.
TEST(SkillNames, GrammarThenReservedNames) {
  const struct {
    std::string name;
    std::uint8_t code;
  } cases[] = {
      {"a", kValid},       {"my-skill", kValid}, {"com0", kValid},  {"com10", kValid}, {"lpt", kValid},
      {"con1", kValid},    {"com1", 8},          {"com9", 8},       {"lpt1", 8},       {"lpt9", 8},
      {"con", 8},          {"prn", 8},           {"aux", 8},        {"nul", 8},        {"CON", 7},
      {"Skill", 7},        {"my--skill", 7},     {"My_Skill", 7},   {"", 7},           {"-a", 7},
      {"a-", 7},           {"1a", 7},            {"a.b", 7},
  };
  for (const auto& c : cases) {
    const auto valid = validate_skill_name(c.name);
    if (c.code == kValid) {
      EXPECT_TRUE(valid.ok()) << c.name;
    } else {
      ASSERT_FALSE(valid.ok()) << c.name;
      EXPECT_EQ(valid.error(), c.code) << c.name;
    }
  }
}

}  // namespace
}  // namespace vorlen::memory::source
