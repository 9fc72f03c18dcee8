// The URI by which SQLite opens or attaches a database file read-only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlen::memory::engine::sqlite {

// "file:" + the percent-encoded path bytes + "?mode=ro", so that SQLite neither
// creates nor writes the file (the connection must allow URI file names). No
// URI for an empty path (SQLite would make a temporary database) or one
// holding a NUL byte (SQLite would cut the path short there).
std::optional<std::string> read_only_file_uri(std::string_view path);

}  // namespace vorlen::memory::engine::sqlite
