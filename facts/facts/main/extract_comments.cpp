// Comments from the token stream; columns count characters so that they match Python's
// indexing of the line.
#include "facts/facts/main/extract_comments.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "facts/facts/helpers/python_space.hpp"
#include "support/unicode.hpp"

namespace vorlen::facts {
namespace {

// Counts the bytes in [line_start, start) that are not UTF-8 continuation bytes (10xxxxxx). For
// example, `é#` puts `#` at byte 2 but at column 1. Either offset landing inside a character gives
// 0.
std::uint32_t character_column(std::string_view source, std::uint64_t line_start, std::uint64_t start) {
  namespace unicode = support::unicode;
  line_start = std::min<std::uint64_t>(line_start, source.size());
  // Raising start to line_start keeps the count from running backwards.
  start = std::max(start, line_start);
  if (!unicode::is_boundary(source, line_start) || !unicode::is_boundary(source, start)) return 0;
  std::uint64_t count = 0;
  for (std::uint64_t at = line_start; at < start; ++at) {
    if ((static_cast<std::uint8_t>(source[at]) & 0xC0) != 0x80) ++count;
  }
  // Saturates at the largest 32-bit value instead of wrapping.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

std::vector<CommentRow> extract_comments(std::span<const python_parser::Token> tokens, std::string_view source,
                                         const positions::LineIndex& index) {
  std::vector<CommentRow> rows;
  for (const python_parser::Token& token : tokens) {
    if (token.kind != python_parser::TokenKind::Comment) continue;
    const std::string_view text = support::unicode::valid_slice(source, token.start, token.end);
    // The token start is clamped to the source length before it is located.
    const std::uint64_t start = std::min<std::uint64_t>(token.start, source.size());
    const auto line = index.locate(start).first;
    // The line start is the last entry not greater than start, or 0 when start precedes every
    // entry. For example, with starts {0, 10, 25} and start 12, upper_bound points at 25, which
    // gives 10.
    const auto after = std::upper_bound(index.line_starts.begin(), index.line_starts.end(), start);
    const std::uint64_t line_start = after == index.line_starts.begin() ? 0 : *(after - 1);
    rows.push_back(CommentRow{line, character_column(source, line_start, start), std::string(trim_python_space(text))});
  }
  return rows;
}

}  // namespace vorlen::facts
