// Values shared by the row writers: Unix nanoseconds, path texts and the preamble's range.
#include "memory/engine/helpers/publication/values.hpp"

#include <algorithm>

#include "memory/markdown/helpers/assembly.hpp"
#include "memory/markdown/helpers/unicode.hpp"
#include "memory/source/helpers/utf8.hpp"

namespace vorlen::memory::engine::values {
namespace {

// 1 + the line feeds before `offset`, counting at most to the end of the text.
std::uint64_t line_at(std::string_view text, std::uint64_t offset) {
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(offset, text.size()));
  return 1 + static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

}  // namespace

std::int64_t unix_nanoseconds(const source::FileTime& time) {
  // Exact in 128 bits: seconds of any 64-bit value times 10^9 plus nanoseconds.
  const __int128 total = static_cast<__int128>(time.seconds) * 1'000'000'000 + time.nanoseconds;
  const __int128 magnitude = total < 0 ? -total : total;
  const std::int64_t saturated =
      magnitude >= kMaximumNanoseconds ? kMaximumNanoseconds : static_cast<std::int64_t>(magnitude);
  return total < 0 ? -saturated : saturated;
}

std::optional<std::int64_t> unix_nanoseconds(const std::optional<source::FileTime>& time) {
  if (!time) return std::nullopt;
  return unix_nanoseconds(*time);
}

std::string path_text(const std::filesystem::path& path) { return source::lossy_utf8(path.native()); }

std::optional<PreambleRange> preamble_range(const markdown::ParsedMarkdown& parsed) {
  if (markdown::unicode::trim(parsed.preamble_plain_text).empty()) return std::nullopt;
  const auto bounds = markdown::assembly::preamble_bounds(parsed.headings, parsed.source.size());
  PreambleRange range;
  range.start_byte = bounds.start;
  range.end_byte = bounds.end;
  range.start_line = line_at(parsed.source, range.start_byte);
  // The line after the one holding the preamble's last byte.
  range.end_line = range.end_byte == range.start_byte ? range.start_line : 1 + line_at(parsed.source, range.end_byte - 1);
  return range;
}

}  // namespace vorlen::memory::engine::values
