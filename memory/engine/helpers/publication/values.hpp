// Values shared by the row writers: Unix nanoseconds, path texts and the preamble's range.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "memory/markdown/models.hpp"
#include "memory/source/models.hpp"

namespace vorlen::memory::engine::values {

inline constexpr std::int64_t kMaximumNanoseconds = INT64_MAX;

// Signed nanoseconds since the epoch: the distance's magnitude saturates at
// 2^63 - 1 and is negated before the epoch.
std::int64_t unix_nanoseconds(const source::FileTime& time);
std::optional<std::int64_t> unix_nanoseconds(const std::optional<source::FileTime>& time);

// The native path's bytes read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Bytes start-inclusive and end-exclusive; lines 1-based, the end exclusive.
struct PreambleRange {
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  std::uint64_t start_line = 1;
  std::uint64_t end_line = 1;

  friend bool operator==(const PreambleRange&, const PreambleRange&) = default;
};

// The preamble's range, or nothing when its plain text is blank.
std::optional<PreambleRange> preamble_range(const markdown::ParsedMarkdown& parsed);

}  // namespace vorlen::memory::engine::values
