// The skill scanner: bundle names, the kinds of bundle entries, and bundles without a usable SKILL.md.
#include "memory/source/helpers/skills.hpp"

#include "memory/source/helpers/document_names.hpp"
#include "memory/source/helpers/paths.hpp"
#include "memory/source/messages.hpp"
#include "support/interruption.hpp"

namespace vorlen::memory::source {
namespace {

constexpr std::string_view kSkillDocument = "SKILL.md";
constexpr std::string_view kIdentityPrefix = "skill:";

}  // namespace

// Lists the skills directory in sorted order and treats each subdirectory as one bundle whose
// identity is "skill:" followed by its name. Symlinks, non-directories and invalid names each get
// one diagnostic and are skipped.
void scan_skills_directory(const DiscoveryContext& context, const std::string& skills_directory, bool archived,
                           DiscoveryResult& result) {
  auto& diagnostics = result.diagnostics;
  for (const DirectoryEntry& entry : sorted_directory_entries(context, skills_directory, diagnostics)) {
    // Checked before each bundle, so a stop leaves `result` holding only the bundles already
    // finished.
    if (support::interruption::stop_requested()) return;
    const std::optional<FileType> type = entry_type(context, entry, diagnostics);
    if (!type) continue;
    // The link test comes before `entry_name`, so a link whose name cannot be read is still
    // reported as a link.
    if (*type == FileType::Symlink) {
      diagnostics.push_back(diagnostic(context.root, entry.path, discovery_kind::kSymlink, messages::kBundleSymlink));
      continue;
    }
    const std::optional<std::string> name = entry_name(context, entry, diagnostics);
    if (!name) continue;
    if (*type != FileType::Directory) {
      diagnostics.push_back(diagnostic(context.root, entry.path, discovery_kind::kMisplaced, messages::kSkillsEntry));
      continue;
    }
    if (auto valid = validate_skill_name(*name); !valid) {
      diagnostics.push_back(diagnostic(context.root, entry.path, valid.error(), messages::kSkillName));
      continue;
    }

    const DocumentIdentity identity = std::string(kIdentityPrefix) + *name;
    // Marks where this bundle's support files begin, so they can be dropped if the bundle has no
    // document.
    const std::size_t support_files_before = result.skill_files.size();
    if (!scan_skill_files(context, entry.path, entry.path, identity, archived, result)) {
      // `scan_skill_files` only appends, so truncating to the mark removes exactly this bundle's
      // support files. The diagnostics it pushed stay.
      result.skill_files.resize(support_files_before);
      diagnostics.push_back(diagnostic(context.root, join_path(entry.path, kSkillDocument),
                                       discovery_kind::kSkillWithoutDocument, messages::kSkillWithoutDocument));
    }
  }
}

bool scan_skill_files(const DiscoveryContext& context, const std::string& bundle_directory,
                      const std::string& directory, const DocumentIdentity& identity, bool archived,
                      DiscoveryResult& result) {
  auto& diagnostics = result.diagnostics;
  bool document_added = false;

  // An explicit stack of open listings: a subdirectory is finished before the
  // entries after it, as a recursive walk would, without recursion.
  struct Level {
    std::vector<DirectoryEntry> entries;
    std::size_t next = 0;
    bool top;
  };
  std::vector<Level> stack;
  // `top` is true only for the listing of the bundle directory itself. The comparison is by
  // components, so "x/" and "x" count as the same directory.
  stack.push_back({sorted_directory_entries(context, directory, diagnostics), 0,
                   same_components(directory, bundle_directory)});

  while (!stack.empty()) {
    Level& level = stack.back();
    // An exhausted listing is popped, and the parent resumes at its own `next`.
    if (level.next == level.entries.size()) {
      stack.pop_back();
      continue;
    }
    // `next` is advanced before any child is pushed, so when the parent resumes it does not
    // revisit this entry.
    const DirectoryEntry entry = std::move(level.entries[level.next++]);
    const bool top = level.top;

    const std::optional<FileType> type = entry_type(context, entry, diagnostics);
    if (!type) continue;
    if (*type == FileType::Directory) {
      // `level` may dangle after the push.
      stack.push_back({sorted_directory_entries(context, entry.path, diagnostics), 0, false});
      continue;
    }
    if (*type == FileType::Symlink) {
      diagnostics.push_back(
          diagnostic(context.root, entry.path, discovery_kind::kSymlink, messages::kSkillContentSymlink));
      continue;
    }
    if (*type != FileType::Regular) {
      diagnostics.push_back(
          diagnostic(context.root, entry.path, discovery_kind::kNotRegular, messages::kSkillContentNotRegular));
      continue;
    }

    // Every regular file is loaded before it is classified. An unreadable top-level SKILL.md
    // therefore gets its own diagnostic, and the bundle is then also reported as having no
    // document.
    std::optional<LoadedFile> loaded = loaded_file(context, entry.path, diagnostics);
    if (!loaded) continue;

    // Only the bundle's own top-level SKILL.md, spelled exactly so, is its document.
    if (top && entry.name == kSkillDocument) {
      DiscoveredDocument document;
      document.identity = identity;
      document.artifact_kind = ArtifactKind::Skill;
      document.archived = archived;
      document.repository_relative_path = std::move(loaded->repository_relative_path);
      document.filesystem_path = entry.path;
      document.basename = std::string(kSkillDocument);
      // The slug is the identity without its "skill:" prefix, so "skill:fmt" gives "fmt".
      document.slug = identity.substr(kIdentityPrefix.size());
      document.content_sha256 = std::move(loaded->metadata.content_sha256);
      document.byte_size = loaded->metadata.byte_size;
      document.modified_at_ns = loaded->metadata.modified_at_ns;
      document.changed_at_ns = loaded->metadata.changed_at_ns;
      result.documents.push_back(std::move(document));
      // Only one entry can have the exact name SKILL.md, so at most one document is added per
      // bundle.
      document_added = true;
      continue;
    }

    // Measured from the bundle directory instead of the repository root. A failure drops only this
    // file.
    auto bundle_relative = portable_path(bundle_directory, entry.path);
    if (!bundle_relative) {
      diagnostics.push_back(
          diagnostic(context.root, entry.path, discovery_kind::kNotPortable, bundle_relative.error()));
      continue;
    }
    DiscoveredSkillFile file;
    file.skill_identity = identity;
    file.repository_relative_path = std::move(loaded->repository_relative_path);
    file.filesystem_path = entry.path;
    file.bundle_relative_path = std::move(bundle_relative).value();
    file.content_sha256 = std::move(loaded->metadata.content_sha256);
    file.byte_size = loaded->metadata.byte_size;
    file.modified_at_ns = loaded->metadata.modified_at_ns;
    file.changed_at_ns = loaded->metadata.changed_at_ns;
    file.archived = archived;
    result.skill_files.push_back(std::move(file));
  }
  return document_added;
}

// Reads the metadata first and the repository-relative path second. Either failure pushes exactly
// one diagnostic and returns nothing, so callers simply skip the file.
std::optional<LoadedFile> loaded_file(const DiscoveryContext& context, const std::string& path,
                                      std::vector<DiscoveryDiagnostic>& diagnostics) {
  auto metadata = source_metadata(context.fs, path);
  if (!metadata) {
    // The file-system error text is appended after the fixed message prefix.
    std::string message(messages::kCannotReadSkillContent);
    message.append(metadata.error());
    diagnostics.push_back(diagnostic(context.root, path, discovery_kind::kFileSystem, message));
    return std::nullopt;
  }
  auto relative = portable_path(context.root, path);
  if (!relative) {
    diagnostics.push_back(diagnostic(context.root, path, discovery_kind::kNotPortable, relative.error()));
    return std::nullopt;
  }
  return LoadedFile{std::move(metadata).value(), std::move(relative).value()};
}

}  // namespace vorlen::memory::source
