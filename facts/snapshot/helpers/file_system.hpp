// The few file-system calls the snapshot needs, each failing as a value.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace vorlen::facts::snapshot {

// Every call refuses a path with an embedded NUL as one that cannot be opened.

// The canonical path: absolute, every symbolic link resolved, every component existing.
std::optional<std::string> canonical_path(const std::string& path);

// The file mode from the path's metadata, following a final symbolic link or not.
std::optional<mode_t> file_mode(const std::string& path, bool follow_links);

// What a directory listing says of an entry's own type (links not followed).
enum class EntryType { directory, symlink, other, unknown };

struct DirectoryEntry {
  std::string name;
  EntryType type = EntryType::unknown;
};

struct DirectoryListing {
  std::vector<DirectoryEntry> entries;  // file-system order, never "." or ".."
  bool complete = true;                 // false when reading stopped on an error
};

// Reads a whole directory, so no handle stays open while its entries are used.
// A final symbolic link is followed only when follow_final_link is set.
std::optional<DirectoryListing> list_directory(const std::string& path, bool follow_final_link);

// The entry's own type, asking lstat when the listing did not say; none when
// its metadata cannot be read.
std::optional<EntryType> entry_type(const std::string& entry_path, EntryType listed);

}  // namespace vorlen::facts::snapshot
