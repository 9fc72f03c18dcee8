// Temporary trees and the scripted file system of the discovery tests.
#include "tests/cpp/memory_source/tree_fixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vorlen::memory::source::testing {
namespace {

// Reads errno when it throws, so it must be called straight after the failing call, before
// anything else can change errno.
void check(bool ok, std::string_view what, const std::string& path) {
  if (!ok) {
    throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path);
  }
}

}  // namespace

// mkdtemp rewrites the trailing XXXXXX of pattern in place, so pattern holds the created directory
// afterwards; an unset or empty TMPDIR falls back to /tmp.
TempTree::TempTree() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorlen-memsrc-XXXXXX";
  check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp", pattern);
  root_ = pattern;
}

// The error_code overload keeps the destructor from throwing if removal fails; remove_all deletes
// symlinks themselves, not what they point to.
TempTree::~TempTree() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

// An empty relative path gives the root with no trailing slash.
std::string TempTree::path(std::string_view relative) const {
  return relative.empty() ? root_ : root_ + "/" + std::string(relative);
}

// For "a/b/c.md" this creates "a/b"; a name with no slash lives at the root and needs nothing.
void TempTree::parents(std::string_view relative) const {
  const std::size_t slash = relative.rfind('/');
  if (slash != std::string_view::npos) dir(relative.substr(0, slash));
}

void TempTree::dir(std::string_view relative) const {
  std::filesystem::create_directories(path(relative));
}

// "wb" creates or truncates the file, and empty content leaves a zero-byte file.
void TempTree::file(std::string_view relative, std::string_view content) const {
  parents(relative);
  const std::string full = path(relative);
  FILE* f = std::fopen(full.c_str(), "wb");
  check(f != nullptr, "create", full);
  if (!content.empty()) std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

// The target is stored exactly as given, so a relative one such as "target.md" resolves against
// the link's own directory.
void TempTree::symlink(std::string_view target, std::string_view relative) const {
  parents(relative);
  const std::string full = path(relative);
  check(::symlink(std::string(target).c_str(), full.c_str()) == 0, "symlink", full);
}

// Only creates the FIFO and never opens it, so nothing blocks here.
void TempTree::fifo(std::string_view relative) const {
  parents(relative);
  const std::string full = path(relative);
  check(::mkfifo(full.c_str(), 0600) == 0, "mkfifo", full);
}

// With kStamp and "NOTE-tracked" this gives "20250131T235959_000000Z__NOTE-tracked.md".
std::string document_name(std::string_view timestamp, std::string_view prefix_and_slug) {
  return std::string(timestamp) + "__" + std::string(prefix_and_slug) + ".md";
}

// A scripted error wins over a substitution; the mapped number is returned as the call's result,
// and a substitution answers with the real metadata of the other path.
int ScriptedFileSystem::lstat(const std::string& path, struct stat& out) const {
  if (const auto it = lstat_errors.find(path); it != lstat_errors.end()) return it->second;
  if (const auto it = lstat_as.find(path); it != lstat_as.end()) return system_file_system().lstat(it->second, out);
  return system_file_system().lstat(path, out);
}

// An open error returns at once with no entries; otherwise a scripted listing replaces the real
// one, a read error is added after the entries, and entry types are cleared last, for scripted and
// real listings alike.
DirectoryListing ScriptedFileSystem::list_directory(const std::string& path) const {
  DirectoryListing listing;
  if (const auto it = list_open_errors.find(path); it != list_open_errors.end()) {
    listing.open_error = it->second;
    return listing;
  }
  if (const auto it = listings.find(path); it != listings.end()) {
    listing.entries = it->second;
  } else {
    listing = system_file_system().list_directory(path);
  }
  if (const auto it = list_read_errors.find(path); it != list_read_errors.end()) listing.read_error = it->second;
  if (untyped_listings.count(path) != 0) {
    for (RawDirectoryEntry& entry : listing.entries) entry.type.reset();
  }
  return listing;
}

// Remembers which path each successfully opened descriptor came from, so read() can find scripted
// read errors by path; the map is mutable because every override is const, and a reused descriptor
// number overwrites its old entry.
int ScriptedFileSystem::open_source(const std::string& path, FileDescriptor& out) const {
  if (const auto it = open_errors.find(path); it != open_errors.end()) return it->second;
  const int error = system_file_system().open_source(path, out);
  if (error == 0) open_paths_[out.get()] = path;
  return error;
}

int ScriptedFileSystem::fstat(int fd, struct stat& out) const { return system_file_system().fstat(fd, out); }

// A scripted error is returned on every read of that descriptor, before any bytes are delivered.
int ScriptedFileSystem::read(int fd, void* buffer, std::size_t size, std::size_t& got) const {
  if (const auto it = open_paths_.find(fd); it != open_paths_.end()) {
    if (const auto error = read_errors.find(it->second); error != read_errors.end()) return error->second;
  }
  return system_file_system().read(fd, buffer, size, got);
}

}  // namespace vorlen::memory::source::testing
