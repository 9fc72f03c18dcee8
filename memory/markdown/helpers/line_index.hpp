// The Markdown line index: line starts of one document, byte offsets to lines and spans.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "memory/markdown/models.hpp"

namespace vorlen::memory::markdown {

// Only a line feed ends a line; a carriage return stays part of its line, and a
// text ending in a line feed has a last, empty line that starts at its length.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  // The 1-based line holding the offset, which is clamped to the text.
  std::uint64_t line_number(std::uint64_t offset) const;
  // The clamped range: both ends within the text, the end never before the start.
  SourceSpan source_range(std::uint64_t start, std::uint64_t end) const;

  const std::vector<std::uint64_t>& line_starts() const { return line_starts_; }
  std::uint64_t source_length() const { return source_length_; }

 private:
  std::vector<std::uint64_t> line_starts_;
  std::uint64_t source_length_ = 0;
};

}  // namespace vorlen::memory::markdown
