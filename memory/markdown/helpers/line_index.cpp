// Line starts found with memchr; lookups are binary searches.
#include "memory/markdown/helpers/line_index.hpp"

#include <algorithm>
#include <cstring>

namespace vorlen::memory::markdown {

// line_starts_ always begins with 0, and each line feed adds the offset just after it, so "a\nb\n"
// gives 0, 2 and 4.
LineIndex::LineIndex(std::string_view text) : source_length_(text.size()) {
  line_starts_.push_back(0);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* at = begin;
  while (at < end) {
    const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (found == nullptr) break;
    at = static_cast<const char*>(found) + 1;
    line_starts_.push_back(static_cast<std::uint64_t>(at - begin));
  }
}

// upper_bound counts line starts at or before the offset, which is the 1-based line: with starts
// 0, 2 and 4, offset 1 gives 1, offset 2 gives 2 and offset 4 gives 3.
std::uint64_t LineIndex::line_number(std::uint64_t offset) const {
  const std::uint64_t clamped = std::min(offset, source_length_);
  return static_cast<std::uint64_t>(std::upper_bound(line_starts_.begin(), line_starts_.end(), clamped) -
                                    line_starts_.begin());
}

SourceSpan LineIndex::source_range(std::uint64_t start, std::uint64_t end) const {
  SourceSpan span;
  span.start_byte = std::min(start, source_length_);
  // An end before the clamped start collapses onto the start, giving an empty span.
  if (end < span.start_byte) end = start;
  span.end_byte = std::min(end, source_length_);
  span.start_line = line_number(span.start_byte);
  span.end_line = span.end_byte == span.start_byte ? span.start_line : line_number(span.end_byte - 1) + 1;
  return span;
}

}  // namespace vorlen::memory::markdown
