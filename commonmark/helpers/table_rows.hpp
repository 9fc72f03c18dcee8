// Splitting table rows into cells and reading delimiter rows.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "commonmark/events.hpp"

namespace vorlen::commonmark::helpers {

// A cell's trimmed content as offsets into its row.
struct CellRange {
  std::size_t start;
  std::size_t end;
};

// The cells of a row: split at unescaped pipes, an optional leading and trailing pipe.
std::vector<CellRange> split_table_row(std::string_view row);

// The alignments of a delimiter row, or an empty vector when the line is not one.
std::vector<Alignment> parse_delimiter_row(std::string_view row);

}  // namespace vorlen::commonmark::helpers
