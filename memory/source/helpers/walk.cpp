// The fixed-depth walk of the canonical tree; each level knows which names it expects.
#include "memory/source/helpers/walk.hpp"

#include "memory/source/helpers/document_names.hpp"
#include "memory/source/helpers/paths.hpp"
#include "memory/source/helpers/skills.hpp"
#include "memory/source/messages.hpp"
#include "support/interruption.hpp"

namespace vorlen::memory::source {
namespace {

// Builds the message as the fixed start text, the kind's display name, then the fixed end text.
std::string invalid_filename_message(ArtifactKind kind) {
  std::string message(messages::kInvalidFilenameStart);
  message.append(artifact_display_name(kind));
  message.append(messages::kInvalidFilenameEnd);
  return message;
}

// Inside the archive only "tasks" and "knowledge" directories are accepted, and both are scanned
// as archived. Everything else, including a nested "_archive", is reported as unknown.
void scan_archive(const DiscoveryContext& context, const std::string& archive_directory, DiscoveryResult& result) {
  for (const DirectoryEntry& entry : sorted_directory_entries(context, archive_directory, result.diagnostics)) {
    const auto classified = classified_entry(context, entry, result.diagnostics);
    if (!classified) continue;
    const auto& [name, type] = *classified;
    if (type == FileType::Directory && name == "tasks") {
      scan_tasks(context, entry.path, true, result);
    } else if (type == FileType::Directory && name == "knowledge") {
      scan_knowledge(context, entry.path, true, result);
    } else {
      unknown_entry(context, entry.path, result.diagnostics);
    }
  }
}

}  // namespace

// Lists root/.ai and sends the "tasks", "knowledge" and "_archive" directories to their scanners.
// Every other entry gets a diagnostic. Records come out in listing order, with no Git class and no
// final sort.
DiscoveryResult walk_repository(const DiscoveryContext& context) {
  DiscoveryResult result;
  // `join_path` adds a slash only when the root does not already end in one.
  const std::string memory_root = join_path(context.root, ".ai");
  for (const DirectoryEntry& entry : sorted_directory_entries(context, memory_root, result.diagnostics)) {
    const auto classified = classified_entry(context, entry, result.diagnostics);
    if (!classified) continue;
    const auto& [name, type] = *classified;
    if (type == FileType::Directory) {
      if (name == "tasks") {
        scan_tasks(context, entry.path, false, result);
        continue;
      }
      if (name == "knowledge") {
        scan_knowledge(context, entry.path, false, result);
        continue;
      }
      if (name == "_archive") {
        scan_archive(context, entry.path, result);
        continue;
      }
    }
    // A regular "x.md" is reported as kRootMarkdown. A directory named "x.md" or a regular "x.txt"
    // is reported as kMisplaced. Both carry the same message.
    const bool markdown_file = type == FileType::Regular && name.ends_with(".md");
    result.diagnostics.push_back(diagnostic(context.root, entry.path,
                                            markdown_file ? discovery_kind::kRootMarkdown : discovery_kind::kMisplaced,
                                            messages::kRootEntry));
  }
  return result;
}

// Each directory whose name parses as a lifecycle is scanned as a task directory with that
// lifecycle. Anything else is reported as unknown.
void scan_tasks(const DiscoveryContext& context, const std::string& tasks_directory, bool archived,
                DiscoveryResult& result) {
  for (const DirectoryEntry& entry : sorted_directory_entries(context, tasks_directory, result.diagnostics)) {
    const auto classified = classified_entry(context, entry, result.diagnostics);
    if (!classified) continue;
    const auto& [name, type] = *classified;
    // Non-directories never get a lifecycle, so they fall through to `unknown_entry`.
    std::optional<Lifecycle> lifecycle = type == FileType::Directory ? lifecycle_from_text(name) : std::nullopt;
    // Only finished work is archived.
    if (lifecycle && archived && (*lifecycle == Lifecycle::NotStarted || *lifecycle == Lifecycle::InProgress)) {
      lifecycle.reset();
    }
    if (lifecycle) {
      scan_document_directory(context, entry.path, ArtifactKind::Task, *lifecycle, archived, result);
    } else {
      unknown_entry(context, entry.path, result.diagnostics);
    }
  }
}

// Accepts only a "repo" directory. Inside it, "notes" and "decisions" are document directories
// without a lifecycle, and "skills" holds skill bundles.
void scan_knowledge(const DiscoveryContext& context, const std::string& knowledge_directory, bool archived,
                    DiscoveryResult& result) {
  for (const DirectoryEntry& entry : sorted_directory_entries(context, knowledge_directory, result.diagnostics)) {
    const auto classified = classified_entry(context, entry, result.diagnostics);
    if (!classified) continue;
    // Any entry that is not exactly a directory named "repo" is reported as unknown and is not
    // descended.
    if (classified->second != FileType::Directory || classified->first != "repo") {
      unknown_entry(context, entry.path, result.diagnostics);
      continue;
    }
    for (const DirectoryEntry& child : sorted_directory_entries(context, entry.path, result.diagnostics)) {
      const auto inner = classified_entry(context, child, result.diagnostics);
      if (!inner) continue;
      const auto& [name, type] = *inner;
      if (type == FileType::Directory && name == "notes") {
        scan_document_directory(context, child.path, ArtifactKind::Note, Lifecycle::None, archived, result);
      } else if (type == FileType::Directory && name == "decisions") {
        scan_document_directory(context, child.path, ArtifactKind::Decision, Lifecycle::None, archived, result);
      } else if (type == FileType::Directory && name == "skills") {
        scan_skills_directory(context, child.path, archived, result);
      } else {
        unknown_entry(context, child.path, result.diagnostics);
      }
    }
  }
}

// Reads one flat directory of documents. Subdirectories are reported, not entered, and each
// accepted file becomes one record.
void scan_document_directory(const DiscoveryContext& context, const std::string& directory, ArtifactKind kind,
                             Lifecycle lifecycle, bool archived, DiscoveryResult& result) {
  auto& diagnostics = result.diagnostics;
  for (const DirectoryEntry& entry : sorted_directory_entries(context, directory, diagnostics)) {
    // Each document is read whole for its digest.
    if (support::interruption::stop_requested()) return;
    const std::optional<FileType> type = entry_type(context, entry, diagnostics);
    if (!type) continue;
    // Type checks come before the name is read, so a directory with an unreadable name is still
    // reported as misplaced.
    if (*type == FileType::Directory) {
      diagnostics.push_back(
          diagnostic(context.root, entry.path, discovery_kind::kMisplaced, messages::kNonDocumentEntry));
      continue;
    }
    if (*type == FileType::Symlink) {
      diagnostics.push_back(
          diagnostic(context.root, entry.path, discovery_kind::kSymlink, messages::kDocumentSymlink));
      continue;
    }
    if (*type != FileType::Regular) {
      diagnostics.push_back(
          diagnostic(context.root, entry.path, discovery_kind::kNotRegular, messages::kNonDocumentEntry));
      continue;
    }

    const std::optional<std::string> name = entry_name(context, entry, diagnostics);
    if (!name) continue;
    // The parse yields the timestamp, slug and task category. On failure, its error value becomes
    // the diagnostic kind.
    auto parts = parse_document_name(*name, kind);
    if (!parts) {
      diagnostics.push_back(diagnostic(context.root, entry.path, parts.error(), invalid_filename_message(kind)));
      continue;
    }
    // The metadata is read before the portable path is computed. Either failure skips only this
    // entry, after one diagnostic.
    auto metadata = source_metadata(context.fs, entry.path);
    if (!metadata) {
      std::string message(messages::kCannotReadDocument);
      message.append(metadata.error());
      diagnostics.push_back(diagnostic(context.root, entry.path, discovery_kind::kFileSystem, message));
      continue;
    }
    auto relative = portable_path(context.root, entry.path);
    if (!relative) {
      diagnostics.push_back(diagnostic(context.root, entry.path, discovery_kind::kNotPortable, relative.error()));
      continue;
    }

    DiscoveredDocument document;
    // The identity is the artifact word, ":", and the creation timestamp. Two documents of one
    // kind with the same timestamp therefore get the same identity.
    document.identity = std::string(artifact_word(kind)) + ":" + parts->creation_timestamp;
    document.artifact_kind = kind;
    document.task_category = parts->task_category;
    document.lifecycle = lifecycle;
    document.archived = archived;
    document.repository_relative_path = std::move(relative).value();
    document.filesystem_path = entry.path;
    document.basename = *name;
    document.slug = std::move(parts->slug);
    document.creation_timestamp = std::move(parts->creation_timestamp);
    document.content_sha256 = std::move(metadata->content_sha256);
    document.byte_size = metadata->byte_size;
    document.modified_at_ns = metadata->modified_at_ns;
    document.changed_at_ns = metadata->changed_at_ns;
    result.documents.push_back(std::move(document));
  }
}

std::optional<std::pair<std::string, FileType>> classified_entry(const DiscoveryContext& context,
                                                                 const DirectoryEntry& entry,
                                                                 std::vector<DiscoveryDiagnostic>& diagnostics) {
  const std::optional<FileType> type = entry_type(context, entry, diagnostics);
  if (!type) return std::nullopt;
  if (*type == FileType::Symlink) {
    diagnostics.push_back(diagnostic(context.root, entry.path, discovery_kind::kSymlink, messages::kStructuralSymlink));
    return std::nullopt;
  }
  std::optional<std::string> name = entry_name(context, entry, diagnostics);
  if (!name) return std::nullopt;
  // The name is moved into the pair, so the caller owns the string.
  return std::make_pair(std::move(*name), *type);
}

void unknown_entry(const DiscoveryContext& context, const std::string& path,
                   std::vector<DiscoveryDiagnostic>& diagnostics) {
  // Every unknown entry is reported with the same kind, kMisplaced, and the same message.
  diagnostics.push_back(diagnostic(context.root, path, discovery_kind::kMisplaced, messages::kUnknownEntry));
}

}  // namespace vorlen::memory::source
