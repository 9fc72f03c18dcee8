// The fixed texts of discovery diagnostics and file-access failures.
#pragma once

#include <string_view>

namespace vorlen::memory::source::messages {

// Diagnostics are sorted by path, kind and then message, bytewise, and DiscoveryDiagnostic
// equality includes the message, so rewording any of these texts can reorder diagnostics that
// share a path and kind, and changes which diagnostics compare equal.
inline constexpr std::string_view kRootEntry = "root entry is not part of the canonical memory tree";
inline constexpr std::string_view kUnknownEntry = "entry is not part of the canonical memory tree";
inline constexpr std::string_view kNonDocumentEntry = "document directory contains a non-document entry";
inline constexpr std::string_view kSkillsEntry = "skills directory entries must be named bundle directories";
// Entry names come as raw bytes (DirectoryEntry::name), so a component that is not UTF-8 cannot
// give a portable repository-relative path; per DiscoveryDiagnostic, the path then holds the whole
// path decoded lossily.
inline constexpr std::string_view kComponentNotUtf8 = "canonical path component is not UTF-8";
// Kebab-case means lowercase words joined by hyphens: "release-notes" fits, but "Release_Notes"
// does not.
inline constexpr std::string_view kSkillName = "skill name must be ASCII kebab-case";
inline constexpr std::string_view kStructuralSymlink = "canonical structural entry is a symlink";
inline constexpr std::string_view kDirectorySymlink = "canonical directory is a symlink";
inline constexpr std::string_view kDocumentSymlink = "canonical document is a symlink";
inline constexpr std::string_view kBundleSymlink = "skill bundle is a symlink";
inline constexpr std::string_view kSkillContentSymlink = "skill content is a symlink";
inline constexpr std::string_view kNotDirectory = "canonical directory path is not a directory";
inline constexpr std::string_view kSkillContentNotRegular = "skill content is not a regular file";
inline constexpr std::string_view kSkillWithoutDocument = "skill bundle has no regular SKILL.md document";
// An identity is the artifact word, a colon and the creation timestamp or bundle name, so two task
// files with the same timestamp share "task:<timestamp>" even if they sit in different lifecycle
// directories.
inline constexpr std::string_view kDuplicateIdentity = "document identity appears at multiple canonical paths";
inline constexpr std::string_view kDuplicateBasename = "document basename appears at multiple canonical paths";
inline constexpr std::string_view kCaseCollision = "canonical source paths differ only by case";

// Prefixes of the messages that end in a file-system failure text.
inline constexpr std::string_view kCannotInspectDirectory = "cannot inspect directory: ";
inline constexpr std::string_view kCannotReadDirectory = "cannot read directory: ";
inline constexpr std::string_view kCannotInspectEntry = "cannot inspect directory entry: ";
inline constexpr std::string_view kCannotClassifyEntry = "cannot classify directory entry: ";
inline constexpr std::string_view kCannotReadDocument = "cannot read canonical document: ";
inline constexpr std::string_view kCannotReadSkillContent = "cannot read skill content: ";

// "invalid canonical " + display name + " filename".
inline constexpr std::string_view kInvalidFilenameStart = "invalid canonical ";
inline constexpr std::string_view kInvalidFilenameEnd = " filename";

// Failure texts of portable paths and source reads.
inline constexpr std::string_view kNotRepositoryRelative = "path is not repository-relative";
inline constexpr std::string_view kPathComponentNotUtf8 = "path component is not UTF-8";
inline constexpr std::string_view kSourceBecameSymlink = "source became a symlink while it was being read";
inline constexpr std::string_view kSourceNotRegular = "source is not a regular file";
inline constexpr std::string_view kModificationTimeInvalid = "file modification time is out of range";

}  // namespace vorlen::memory::source::messages
