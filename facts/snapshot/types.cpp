// Parsing of the repository question kind texts.
#include "facts/snapshot/types.hpp"

namespace vorlen::facts::snapshot {

std::optional<StatKind> parse_stat_kind(std::string_view text) {
  // Matching is exact, so "Exists" or " exists" gives none; the three texts differ, so the order
  // of the checks does not change the result.
  if (text == kStatExists) return StatKind::exists;
  if (text == kStatIsFile) return StatKind::is_file;
  if (text == kStatIsDir) return StatKind::is_dir;
  return std::nullopt;
}

std::optional<ContextKind> parse_context_kind(std::string_view text) {
  // As with the stat kinds, an exact match is needed; none makes the caller's query empty.
  if (text == kContextSource) return ContextKind::source;
  if (text == kContextDirectoryEntries) return ContextKind::directory_entries;
  if (text == kContextPythonAnchor) return ContextKind::python_anchor;
  return std::nullopt;
}

}  // namespace vorlen::facts::snapshot
