// Outer-state mutation ranges located as lines and columns.
#include "facts/facts/main/extract_outer_state_mutations.hpp"

#include "facts/facts/helpers/outer_mutations.hpp"

namespace vorlen::facts {

// The source text is not read here; lines and columns come only from the line index.
std::vector<SourceRangeRow> extract_outer_state_mutations(const python_parser::Module& module,
                                                          const positions::LineIndex& index, std::string_view) {
  std::vector<SourceRangeRow> rows;
  // Each range from outer_mutation_ranges becomes one row, in the order the helper yields them.
  // Both ends are located separately, and each row keeps the raw offset next to its line and
  // column.
  for (const auto& [start, end] : outer_mutation_ranges(module)) {
    const auto [start_line, start_column] = index.locate(start);
    const auto [end_line, end_column] = index.locate(end);
    rows.push_back(SourceRangeRow{start_line, start_column, start, end_line, end_column, end});
  }
  return rows;
}

}  // namespace vorlen::facts
