// Table rows: cells at unescaped pipes, and the delimiter row's alignments.
#include "commonmark/helpers/table_rows.hpp"

#include "commonmark/helpers/chars.hpp"

namespace vorlen::commonmark::helpers {

// Skips leading whitespace and one leading pipe; a backslash always skips the next byte, so `\|`
// stays inside a cell. A trailing pipe with only whitespace after adds no empty cell, e.g. " a | b
// |" gives "a" and "b".
std::vector<CellRange> split_table_row(std::string_view row) {
  std::vector<CellRange> cells;
  const std::size_t n = row.size();
  std::size_t i = 0;
  while (i < n && is_space_or_tab(row[i])) ++i;
  if (i < n && row[i] == '|') ++i;
  while (true) {
    while (i < n && is_space_or_tab(row[i])) ++i;
    if (i >= n) break;
    std::size_t cell_start = i;
    while (i < n && row[i] != '|') i += (row[i] == '\\' && i + 1 < n) ? 2 : 1;
    if (i > n) i = n;
    std::size_t end = i;
    while (end > cell_start && is_space_or_tab(row[end - 1])) --end;
    cells.push_back({cell_start, end});
    if (i >= n) break;
    ++i;
  }
  return cells;
}

std::vector<Alignment> parse_delimiter_row(std::string_view row) {
  std::vector<Alignment> out;
  bool any_pipe = row.find('|') != std::string_view::npos;
  for (CellRange cell : split_table_row(row)) {
    std::string_view c = row.substr(cell.start, cell.end - cell.start);
    // Two pipes with nothing between them give an empty cell, and the line is then no delimiter
    // row.
    if (c.empty()) return {};
    bool left = c.front() == ':';
    // size > 1 keeps a lone `:` from counting as both ends; it is then left-only with no dash and
    // b <= a rejects it.
    bool right = c.size() > 1 && c.back() == ':';
    std::size_t a = left ? 1 : 0;
    std::size_t b = c.size() - (right ? 1 : 0);
    if (b <= a) return {};
    for (std::size_t i = a; i < b; ++i)
      if (c[i] != '-') return {};
    out.push_back(left && right ? Alignment::center
                  : left        ? Alignment::left
                  : right       ? Alignment::right
                                : Alignment::none);
  }
  // A line without pipes must form exactly one cell, e.g. "---".
  if (!any_pipe && out.size() != 1) return {};
  return out;
}

}  // namespace vorlen::commonmark::helpers
