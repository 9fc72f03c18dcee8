// Discovery's access to the file system: ordered listings, entry types and names, portable paths, source reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/source/helpers/file_system.hpp"
#include "memory/source/models.hpp"
#include "support/result.hpp"

namespace vorlen::memory::source {

// What every step of one discovery walk shares.
struct DiscoveryContext {
  std::string root;  // the repository root as given, native bytes
  const FileSystem& fs;
};

// The directory's entries stably sorted by their lossily decoded names,
// bytewise. A missing directory is silently empty; other problems append one
// diagnostic and give what could be listed.
std::vector<DirectoryEntry> sorted_directory_entries(const DiscoveryContext& context, const std::string& directory,
                                                     std::vector<DiscoveryDiagnostic>& diagnostics);

// The entry's own type, from the listing or else from its metadata.
std::optional<FileType> entry_type(const DiscoveryContext& context, const DirectoryEntry& entry,
                                   std::vector<DiscoveryDiagnostic>& diagnostics);

// The entry's name when it is UTF-8.
std::optional<std::string> entry_name(const DiscoveryContext& context, const DirectoryEntry& entry,
                                      std::vector<DiscoveryDiagnostic>& diagnostics);

// The path below the root as "/"-joined UTF-8 components; the root itself gives "".
support::Result<std::string, std::string> portable_path(std::string_view root, std::string_view path);

// Reads one source once: metadata, SHA-256 of its bytes, size and times. The
// file is opened without following a final link and checked on the open
// descriptor, so a swap after the metadata read cannot lead outside the tree.
support::Result<SourceMetadata, std::string> source_metadata(const FileSystem& fs, const std::string& path);

DiscoveryDiagnostic diagnostic(std::string_view root, std::string_view path, std::uint8_t kind,
                               std::string_view message);

// The point in time a stat field gives, or nothing when it is not representable.
std::optional<FileTime> file_time(std::int64_t seconds, std::int64_t nanoseconds);

}  // namespace vorlen::memory::source
