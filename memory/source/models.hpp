// Records of memory discovery: discovered documents and skill files, diagnostics and the result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "memory/source/types.hpp"

namespace vorlen::memory::source {

// The artifact word, a colon and a key (the creation timestamp, or a skill's
// bundle name); compared bytewise.
using DocumentIdentity = std::string;

// A point in time with nanosecond resolution, as the file system gives it: the
// epoch plus `seconds` (negative before the epoch), then plus `nanoseconds`.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // 0 to 999,999,999

  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// What reading one source gives.
struct SourceMetadata {
  std::string content_sha256;
  FileTime modified_at_ns;
  std::optional<FileTime> changed_at_ns;
  std::uint64_t byte_size = 0;
};

// One canonical Markdown source: a task, note, decision, or a skill bundle's SKILL.md.
struct DiscoveredDocument {
  DocumentIdentity identity;
  ArtifactKind artifact_kind = ArtifactKind::Task;
  TaskCategory task_category = TaskCategory::None;
  Lifecycle lifecycle = Lifecycle::None;
  bool archived = false;
  std::string repository_relative_path;
  // The repository root as given joined with every name walked; never canonicalised.
  std::filesystem::path filesystem_path;
  std::string basename;
  // The slug from the file name; for a skill, the bundle name.
  std::string slug;
  std::optional<std::string> creation_timestamp;
  std::string content_sha256;
  std::uint64_t byte_size = 0;
  FileTime modified_at_ns;
  std::optional<FileTime> changed_at_ns;
  GitTracking git_tracking = GitTracking::Unavailable;
};

// Any other regular file below a skill bundle.
struct DiscoveredSkillFile {
  DocumentIdentity skill_identity;
  std::string repository_relative_path;
  std::filesystem::path filesystem_path;
  std::string bundle_relative_path;
  std::string content_sha256;
  std::uint64_t byte_size = 0;
  FileTime modified_at_ns;
  std::optional<FileTime> changed_at_ns;
  GitTracking git_tracking = GitTracking::Unavailable;
  bool archived = false;
};

struct DiscoveryDiagnostic {
  // Repository-relative and portable, or else the whole path decoded lossily.
  std::string path;
  std::string message;
  std::uint8_t kind = 0;  // 0 to 15, see discovery_kind

  friend bool operator==(const DiscoveryDiagnostic&, const DiscoveryDiagnostic&) = default;
};

struct DiscoveryResult {
  std::vector<DiscoveredDocument> documents;
  std::vector<DiscoveredSkillFile> skill_files;
  std::vector<DiscoveryDiagnostic> diagnostics;
};

// A valid document file name taken apart.
struct DocumentNameParts {
  std::string creation_timestamp;  // exactly 23 characters
  std::string slug;
  TaskCategory task_category = TaskCategory::None;

  friend bool operator==(const DocumentNameParts&, const DocumentNameParts&) = default;
};

// One entry of a directory listing, as the system named it.
struct DirectoryEntry {
  std::string path;  // the listed directory joined with `name`
  std::string name;  // raw bytes, possibly not UTF-8
  // The type the listing reported, when it reported one.
  std::optional<FileType> listed_type;
};

}  // namespace vorlen::memory::source
