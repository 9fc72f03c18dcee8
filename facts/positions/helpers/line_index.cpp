// Line starts and offset lookup.
#include "facts/positions/helpers/line_index.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "facts/positions/models.hpp"

namespace vorlen::facts::positions {

// memchr jumps from one line feed to the next, and each start is the byte after it. So "ab\ncd\n"
// gives 0, 3, 6, and a trailing line feed adds a start equal to the length.
std::vector<std::uint64_t> line_start_offsets(std::string_view source) {
  std::vector<std::uint64_t> starts;
  starts.push_back(0);
  const char* begin = source.data();
  const char* end = begin + source.size();
  for (const char* p = begin; p < end;) {
    const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (hit == nullptr) break;
    const char* nl = static_cast<const char*>(hit);
    starts.push_back(static_cast<std::uint64_t>(nl - begin) + 1);
    p = nl + 1;
  }
  return starts;
}

LineIndex LineIndex::of(std::string_view source) {
  return LineIndex{line_start_offsets(source), source.size()};
}

namespace {
std::uint32_t saturate(std::uint64_t value) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min(value, kMax));
}
}  // namespace

std::pair<std::uint32_t, std::uint32_t> LineIndex::locate(std::uint64_t offset) const {
  offset = std::min(offset, source_len);
  const auto after = std::upper_bound(line_starts.begin(), line_starts.end(), offset);
  const auto count = static_cast<std::uint64_t>(after - line_starts.begin());
  // The table starts with 0, so at least one entry is <= offset.
  const std::uint64_t column = offset - line_starts[count - 1];
  return {saturate(count), saturate(column)};
}

}  // namespace vorlen::facts::positions
