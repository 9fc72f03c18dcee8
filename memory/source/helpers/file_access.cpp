// Listings, entry checks, portable paths and the single read of each memory source.
#include "memory/source/helpers/file_access.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "memory/source/helpers/paths.hpp"
#include "memory/source/helpers/utf8.hpp"
#include "memory/source/messages.hpp"
#include "support/sha256.hpp"

namespace vorlen::memory::source {
namespace {

std::string with_text(std::string_view prefix, std::string_view text) {
  std::string message(prefix);
  message.append(text);
  return message;
}

// Anything that is not a directory, a regular file or a symbolic link, such as a FIFO, socket or
// device, becomes Other.
FileType type_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return FileType::Directory;
  if (S_ISREG(mode)) return FileType::Regular;
  if (S_ISLNK(mode)) return FileType::Symlink;
  return FileType::Other;
}

#if defined(__APPLE__)
// Apple's stat names the fields st_mtimespec and st_ctimespec, while other platforms use st_mtim
// and st_ctim.
std::optional<FileTime> modified_time(const struct stat& st) {
  return file_time(st.st_mtimespec.tv_sec, st.st_mtimespec.tv_nsec);
}
std::optional<FileTime> changed_time(const struct stat& st) {
  return file_time(st.st_ctimespec.tv_sec, st.st_ctimespec.tv_nsec);
}
#else
std::optional<FileTime> modified_time(const struct stat& st) { return file_time(st.st_mtim.tv_sec, st.st_mtim.tv_nsec); }
std::optional<FileTime> changed_time(const struct stat& st) { return file_time(st.st_ctim.tv_sec, st.st_ctim.tv_nsec); }
#endif

// Read on the stack: most memory sources fit in one chunk.
constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

// Seconds may be any value, including negative ones. Nanoseconds must be from 0 to 999999999, so
// 1000000000 gives nothing.
std::optional<FileTime> file_time(std::int64_t seconds, std::int64_t nanoseconds) {
  if (nanoseconds < 0 || nanoseconds > 999'999'999) return std::nullopt;
  return FileTime{seconds, static_cast<std::uint32_t>(nanoseconds)};
}

// The steps run in this order: lstat of the directory itself, the link and type checks, then one
// listing. Each early failure returns an empty result after at most one diagnostic.
std::vector<DirectoryEntry> sorted_directory_entries(const DiscoveryContext& context, const std::string& directory,
                                                     std::vector<DiscoveryDiagnostic>& diagnostics) {
  struct stat st {};
  if (const int error = context.fs.lstat(directory, st); error != 0) {
    // Only a path that does not exist is silent: a root that is a file makes
    // this fail with ENOTDIR, which must be reported.
    if (error != ENOENT) {
      diagnostics.push_back(diagnostic(context.root, directory, discovery_kind::kFileSystem,
                                       with_text(messages::kCannotInspectDirectory, os_error_text(error))));
    }
    return {};
  }
  // lstat does not follow a final link, so a linked directory shows up here and is reported rather
  // than walked.
  if (S_ISLNK(st.st_mode)) {
    diagnostics.push_back(diagnostic(context.root, directory, discovery_kind::kSymlink, messages::kDirectorySymlink));
    return {};
  }
  if (!S_ISDIR(st.st_mode)) {
    diagnostics.push_back(diagnostic(context.root, directory, discovery_kind::kNotRegular, messages::kNotDirectory));
    return {};
  }

  // The listing is opened again without following links, which covers a directory swapped for a
  // link after the lstat above.
  DirectoryListing listing = context.fs.list_directory(directory);
  if (listing.open_error != 0) {
    diagnostics.push_back(diagnostic(context.root, directory, discovery_kind::kFileSystem,
                                     with_text(messages::kCannotReadDirectory, os_error_text(listing.open_error))));
    return {};
  }
  // A failed read keeps the entries read before it. This records the problem but still returns the
  // partial listing.
  if (listing.read_error != 0) {
    diagnostics.push_back(diagnostic(context.root, directory, discovery_kind::kFileSystem,
                                     with_text(messages::kCannotInspectEntry, os_error_text(listing.read_error))));
  }

  // The sort key is kept apart from the raw name, because sorting uses the lossily decoded text
  // while the path must keep the native bytes.
  struct Keyed {
    std::string key;
    DirectoryEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(listing.entries.size());
  for (RawDirectoryEntry& raw : listing.entries) {
    // Two names with different invalid bytes can decode to the same key. The stable sort then
    // keeps them in listing order.
    std::string key = lossy_utf8(raw.name);
    std::string path = join_path(directory, raw.name);
    keyed.push_back({std::move(key), DirectoryEntry{std::move(path), std::move(raw.name), raw.type}});
  }
  // Compares std::string values, which orders them bytewise.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });

  std::vector<DirectoryEntry> entries;
  entries.reserve(keyed.size());
  for (Keyed& item : keyed) entries.push_back(std::move(item.entry));
  return entries;
}

std::optional<FileType> entry_type(const DiscoveryContext& context, const DirectoryEntry& entry,
                                   std::vector<DiscoveryDiagnostic>& diagnostics) {
  // A type reported by the listing is used directly. lstat runs only when the listing did not say.
  if (entry.listed_type) return entry.listed_type;
  struct stat st {};
  // lstat does not follow the entry, so a link is classified as Symlink rather than as its
  // target's type.
  if (const int error = context.fs.lstat(entry.path, st); error != 0) {
    diagnostics.push_back(diagnostic(context.root, entry.path, discovery_kind::kFileSystem,
                                     with_text(messages::kCannotClassifyEntry, os_error_text(error))));
    return std::nullopt;
  }
  return type_of_mode(st.st_mode);
}

std::optional<std::string> entry_name(const DiscoveryContext& context, const DirectoryEntry& entry,
                                      std::vector<DiscoveryDiagnostic>& diagnostics) {
  // A name that is not UTF-8 gets a diagnostic and no name, leaving the caller to skip the entry.
  if (!is_valid_utf8(entry.name)) {
    diagnostics.push_back(
        diagnostic(context.root, entry.path, discovery_kind::kNotPortable, messages::kComponentNotUtf8));
    return std::nullopt;
  }
  return entry.name;
}

support::Result<std::string, std::string> portable_path(std::string_view root, std::string_view path) {
  const std::vector<PathComponent> root_parts = path_components(root);
  const std::vector<PathComponent> path_parts = path_components(path);
  // The path is below the root only when its first components equal every root component. A
  // shorter path, or one with a different leading component, is rejected.
  if (path_parts.size() < root_parts.size() ||
      !std::equal(root_parts.begin(), root_parts.end(), path_parts.begin())) {
    return support::err(std::string(messages::kNotRepositoryRelative));
  }
  std::string out;
  // Only the components after the root are joined. The root itself leaves the loop empty and gives
  // "".
  for (std::size_t i = root_parts.size(); i < path_parts.size(); ++i) {
    const PathComponent& part = path_parts[i];
    // Any component whose kind is not Normal makes the path non-relative.
    if (part.kind != ComponentKind::Normal) return support::err(std::string(messages::kNotRepositoryRelative));
    if (!is_valid_utf8(part.text)) return support::err(std::string(messages::kPathComponentNotUtf8));
    // Slashes go only between components, so there is none at the start or end.
    if (!out.empty()) out.push_back('/');
    out.append(part.text);
  }
  return out;
}

// The steps run in this order: lstat, a no-follow open, fstat on the descriptor, hashing every
// byte to end of file, then the times from the fstat result.
support::Result<SourceMetadata, std::string> source_metadata(const FileSystem& fs, const std::string& path) {
  struct stat listed {};
  if (const int error = fs.lstat(path, listed); error != 0) return support::err(os_error_text(error));
  // These are rejected before opening, so the open is never tried on a link or a non-regular file
  // seen at the first look.
  if (S_ISLNK(listed.st_mode)) return support::err(std::string(messages::kSourceBecameSymlink));
  if (!S_ISREG(listed.st_mode)) return support::err(std::string(messages::kSourceNotRegular));

  FileDescriptor fd;
  if (const int error = fs.open_source(path, fd); error != 0) {
    // ELOOP is how the system implementation's O_NOFOLLOW open reports that the final component is
    // now a link.
    if (error == ELOOP) return support::err(std::string(messages::kSourceBecameSymlink));
    return support::err(os_error_text(error));
  }
  // The times come from the open descriptor, so they describe the bytes read
  // even if the path was replaced by another file after the first look.
  struct stat opened {};
  if (const int error = fs.fstat(fd.get(), opened); error != 0) return support::err(os_error_text(error));
  // Checked again on the descriptor, because the path may have been replaced since the lstat.
  if (!S_ISREG(opened.st_mode)) return support::err(std::string(messages::kSourceNotRegular));

  support::Sha256 hasher;
  std::uint64_t size = 0;
  char buffer[kReadChunk];
  for (;;) {
    std::size_t got = 0;
    // A failed read discards everything hashed so far and returns the error text.
    if (const int error = fs.read(fd.get(), buffer, kReadChunk, got); error != 0) {
      return support::err(os_error_text(error));
    }
    // A read of zero bytes marks the end of the file.
    if (got == 0) break;
    hasher.update(buffer, got);
    // size counts exactly the bytes fed to the hash, so size and digest describe the same content
    // even if the file changed after fstat.
    size += got;
  }

  const std::optional<FileTime> modified = modified_time(opened);
  // A modification time is required. The change time is stored as optional and may be absent.
  if (!modified) return support::err(std::string(messages::kModificationTimeInvalid));
  SourceMetadata metadata;
  metadata.content_sha256 = hasher.finish_hex();
  metadata.modified_at_ns = *modified;
  metadata.changed_at_ns = changed_time(opened);
  metadata.byte_size = size;
  return metadata;
}

DiscoveryDiagnostic diagnostic(std::string_view root, std::string_view path, std::uint8_t kind,
                               std::string_view message) {
  // When the path is outside the root or not UTF-8, the lossily decoded native path is used
  // instead, so every diagnostic still carries a path text.
  auto portable = portable_path(root, path);
  std::string text = portable.ok() ? std::move(portable).value() : lossy_utf8(path);
  return DiscoveryDiagnostic{std::move(text), std::string(message), kind};
}

}  // namespace vorlen::memory::source
