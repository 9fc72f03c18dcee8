// Earliest-problem selection: sort candidates by offset, then message, and locate the first.
#include "facts/parsing/helpers/failures.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "facts/positions/helpers/line_index.hpp"
#include "facts/positions/models.hpp"

namespace vorlen::facts::parsing {

// Gathers every syntax error and unsupported-construct report as an offset and message pair, then
// orders them by offset and then by bytewise message. The first becomes a ParseFailure located by
// line and byte column. Because the sort is stable, syntax errors stay ahead of unsupported
// reports that have the same offset and message.
std::optional<ParseFailure> earliest_failure(std::string_view source, const python_parser::ParseResult& parsed) {
  struct Candidate {
    std::uint64_t offset;
    const std::string* message;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(parsed.syntax_errors.size() + parsed.unsupported.size());
  for (const auto& p : parsed.syntax_errors) candidates.push_back(Candidate{p.start, &p.message});
  for (const auto& p : parsed.unsupported) candidates.push_back(Candidate{p.start, &p.message});
  if (candidates.empty()) return std::nullopt;
  // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp).
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.offset != b.offset) return a.offset < b.offset;
    return a.message->compare(*b.message) < 0;
  });
  const Candidate& first = candidates.front();
  // An offset past the end is clamped to the source length, so locate never receives an offset
  // beyond the text.
  const std::uint64_t offset = std::min<std::uint64_t>(first.offset, source.size());
  const positions::LineIndex index{positions::line_start_offsets(source), source.size()};
  const auto [line, column] = index.locate(offset);
  return ParseFailure{*first.message, line, column};
}

}  // namespace vorlen::facts::parsing
