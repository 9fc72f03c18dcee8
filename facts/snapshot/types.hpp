// The kinds of repository questions and the texts that name them.
#pragma once

#include <optional>
#include <string_view>

namespace vorlen::facts::snapshot {

enum class StatKind { exists, is_file, is_dir };
enum class ContextKind { source, directory_entries, python_anchor };

inline constexpr std::string_view kStatExists = "exists";
inline constexpr std::string_view kStatIsFile = "is_file";
inline constexpr std::string_view kStatIsDir = "is_dir";
inline constexpr std::string_view kContextSource = "source";
inline constexpr std::string_view kContextDirectoryEntries = "directory_entries";
inline constexpr std::string_view kContextPythonAnchor = "python_anchor";

// Kind texts match bytewise; any other text is an unknown query (none).
std::optional<StatKind> parse_stat_kind(std::string_view text);
std::optional<ContextKind> parse_context_kind(std::string_view text);

}  // namespace vorlen::facts::snapshot
