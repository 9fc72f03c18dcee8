// The corpus diagnostic kinds and their fixed messages.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorlen::memory::corpus {

// Kinds 0 to 2 end their document's checks; 3 to 5 are the independent title rules.
namespace corpus_kind {
inline constexpr std::uint8_t kUnreadable = 0;
inline constexpr std::uint8_t kChanged = 1;
inline constexpr std::uint8_t kNotUtf8 = 2;
inline constexpr std::uint8_t kNoTitle = 3;
inline constexpr std::uint8_t kFirstHeadingNotTitle = 4;
inline constexpr std::uint8_t kMultipleTitles = 5;
}  // namespace corpus_kind

namespace messages {
inline constexpr std::string_view kUnreadable = "document could not be read after discovery";
inline constexpr std::string_view kChanged = "document content changed after discovery";
inline constexpr std::string_view kNotUtf8 = "document content is not valid UTF-8";
inline constexpr std::string_view kNoTitle = "document must have one non-empty H1 title";
inline constexpr std::string_view kFirstHeadingNotTitle = "first authored heading must be H1";
inline constexpr std::string_view kMultipleTitles = "document must not contain multiple H1 titles";
}  // namespace messages

}  // namespace vorlen::memory::corpus
