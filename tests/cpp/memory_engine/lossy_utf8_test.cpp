// Lossy UTF-8 decoding, against what CPython's "replace" error handler gives.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "memory/engine/helpers/text/lossy_utf8.hpp"

namespace vorlen::memory::engine {
namespace {

TEST(LossyUtf8, ReplacesEachMaximalIllFormedSubpart) {
  // Expected texts are bytes.decode("utf-8", "replace").encode() of CPython.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {std::string_view("", 0), std::string_view("", 0)},
      {std::string_view("plain", 5), std::string_view("plain", 5)},
      {std::string_view("\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80", 9), std::string_view("\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80", 9)},
      {std::string_view("\x80", 1), std::string_view("\xEF\xBF\xBD", 3)},
      {std::string_view("a\xFF" "b", 3), std::string_view("a\xEF\xBF\xBD" "b", 5)},
      {std::string_view("\xE2\x82", 2), std::string_view("\xEF\xBF\xBD", 3)},
      {std::string_view("\xE2\x82" "a", 3), std::string_view("\xEF\xBF\xBD" "a", 4)},
      {std::string_view("\xC0\xAF", 2), std::string_view("\xEF\xBF\xBD\xEF\xBF\xBD", 6)},
      {std::string_view("\xED\xA0\x80", 3), std::string_view("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 9)},
      {std::string_view("\xF4\x90\x80\x80", 4), std::string_view("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 12)},
      {std::string_view("\xF0\x9F\x98", 3), std::string_view("\xEF\xBF\xBD", 3)},
      {std::string_view("\xF0\x9F\x98" "a", 4), std::string_view("\xEF\xBF\xBD" "a", 4)},
      {std::string_view("\xE0\x80\xAF", 3), std::string_view("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 9)},
      {std::string_view("\xF8\x88\x80\x80\x80", 5), std::string_view("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 15)},
      {std::string_view("\xC2", 1), std::string_view("\xEF\xBF\xBD", 3)},
      {std::string_view("\xEF\xBF\xBD", 3), std::string_view("\xEF\xBF\xBD", 3)},
      {std::string_view("\xF4\x8F\xBF\xBF", 4), std::string_view("\xF4\x8F\xBF\xBF", 4)},
      {std::string_view("\xE1\x80\xE2\xF0\x91\x92\xF1\xBF" "A", 9), std::string_view("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "A", 13)},
      {std::string_view("\x00x\x7F", 3), std::string_view("\x00x\x7F", 3)},
  };
  for (const auto& [input, expected] : cases) {
    // The input is converted to std::string for PrintToString, so a failure prints its escaped
    // bytes.
    EXPECT_EQ(lossy_utf8(input), expected) << ::testing::PrintToString(std::string(input));
  }
}

}  // namespace
}  // namespace vorlen::memory::engine
