// UTF-8 handling, trimming, alphanumeric tests and the two lower-case mappings.
#include <gtest/gtest.h>

#include <string>

#include "memory/source/helpers/unicode.hpp"
#include "memory/source/helpers/utf8.hpp"

namespace vorlen::memory::source {
namespace {

TEST(Utf8, ValidationFollowsTheWellFormedTable) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9", true},               // é
      {"\xF0\x9F\x98\x80", true},       // U+1F600
      {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
      {"\xC0\xAF", false},              // overlong "/"
      {"\xE0\x80\xAF", false},          // overlong
      {"\xED\xA0\x80", false},          // surrogate
      {"\xF4\x90\x80\x80", false},      // above U+10FFFF
      {"\xC3", false},                  // truncated
      {"a\xFF", false},
      {"\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Utf8, LossyDecodingReplacesEachMaximalSubpart) {
  EXPECT_EQ(lossy_utf8("ok"), "ok");
  EXPECT_EQ(lossy_utf8("a\xFF" "b"), "a\uFFFD" "b");
  // A truncated three-byte sequence is one maximal subpart, so one U+FFFD.
  EXPECT_EQ(lossy_utf8("\xE2\x82" "x"), "\uFFFD" "x");
  // A lead whose next byte is out of range is a subpart of its own.
  EXPECT_EQ(lossy_utf8("\xE0\x80\xAF"), "\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(lossy_utf8("\xF0\x9F\x98"), "\uFFFD");
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(lossy_utf8("\xC3\xA9\xFE"), "\xC3\xA9\uFFFD");
}

TEST(Unicode, TrimRemovesWhiteSpaceOnly) {
  EXPECT_EQ(trim("  a b \t\n"), "a b");
  EXPECT_EQ(trim("\u00A0\u2003x\u3000"), "x");  // no-break, em and ideographic spaces
  EXPECT_EQ(trim("\u200Bx"), "\u200Bx");         // zero width space is not White_Space
  EXPECT_EQ(trim(" \n "), "");
  EXPECT_EQ(trim(" \xFF "), "\xFF");
}

TEST(Unicode, AlphanumericIsAlphabeticOrNumeric) {
  for (const char32_t c : {U'a', U'Z', U'7', U'é', U'Ω', U'中', U'٣', U'Ⅻ', U'½', U'\u0345'}) {
    EXPECT_TRUE(is_alphanumeric(c)) << static_cast<unsigned>(c);
  }
  for (const char32_t c : {U'-', U'_', U' ', U'!', U'\u0301', U'\U0001F600'}) {
    EXPECT_FALSE(is_alphanumeric(c)) << static_cast<unsigned>(c);
  }
}

TEST(Unicode, LowerCaseMappings) {
  // Per character there is no context: every capital sigma is a medial sigma.
  EXPECT_EQ(lowercase_context_free("ΟΔΟΣ"), "οδοσ");
  // The whole-text conversion sees the word end.
  EXPECT_EQ(lowercase_full("ΟΔΟΣ"), "οδος");
  EXPECT_EQ(lowercase_full("ΟΔΟΣ ΟΔΟΣ"), "οδος οδος");
  // The full mappings, not only the simple ones, and the root locale (not Turkish).
  EXPECT_EQ(lowercase_context_free("İ"), "i\u0307");
  EXPECT_EQ(lowercase_full("İI"), "i\u0307i");
  EXPECT_EQ(lowercase_full("Straße"), "straße");
  EXPECT_EQ(lowercase_full("STRASSE"), "strasse");
  EXPECT_EQ(lowercase_full("\u212A"), "k");  // Kelvin sign
  EXPECT_EQ(lowercase_full("Über/ÄÖ.md"), "über/äö.md");
  EXPECT_EQ(lowercase_full("MiXeD-ascii_1.MD"), "mixed-ascii_1.md");
}

}  // namespace
}  // namespace vorlen::memory::source
