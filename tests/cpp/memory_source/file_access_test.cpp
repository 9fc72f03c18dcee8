// Listings, entry names, portable paths and the single read of a source.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "memory/source/helpers/file_access.hpp"
#include "memory/source/helpers/file_read.hpp"
#include "memory/source/helpers/paths.hpp"
#include "support/sha256.hpp"
#include "tests/cpp/memory_source/tree_fixture.hpp"

namespace vorlen::memory::source {
namespace {

using testing::ScriptedFileSystem;
using testing::TempTree;

// Reduces entries to their names so that sort order can be compared as plain strings.
std::vector<std::string> names(const std::vector<DirectoryEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.name);
  return out;
}

// Sorted by the bytes of the decoded name: capitals before lowercase, and '-' (0x2D) before '.'
// (0x2E), so "a-" precedes "a.md".
TEST(SortedDirectoryEntries, BytewiseByDecodedNameAndStable) {
  TempTree tree;
  tree.dir("d");
  for (const char* name : {"b", "B", "a", "a.md", "a-"}) tree.file(std::string("d/") + name);
  // A context holding the tree root and the real file system.
  const DiscoveryContext context{tree.root(), system_file_system()};
  std::vector<DiscoveryDiagnostic> diagnostics;
  const auto entries = sorted_directory_entries(context, tree.path("d"), diagnostics);
  EXPECT_TRUE(diagnostics.empty());
  EXPECT_EQ(names(entries), (std::vector<std::string>{"B", "a", "a-", "a.md", "b"}));
  // Each entry carries its full path and the type the listing reported.
  EXPECT_EQ(entries[0].path, tree.path("d/B"));
  EXPECT_EQ(entries[0].listed_type, FileType::Regular);

  // Two names that both decode to "\uFFFD" keep the order in which the system listed them.
  ScriptedFileSystem fs;
  // 'z' comes first because the UTF-8 bytes of U+FFFD (EF BF BD) sort above any ASCII byte.
  fs.listings[tree.path("d")] = {{"z", FileType::Regular}, {"\xFF", FileType::Regular}, {"\xFE", FileType::Regular}};
  const DiscoveryContext scripted{tree.root(), fs};
  EXPECT_EQ(names(sorted_directory_entries(scripted, tree.path("d"), diagnostics)),
            (std::vector<std::string>{"z", "\xFF", "\xFE"}));
  // With the listing reversed, the two bad names come back reversed, which shows the sort is
  // stable and does not look at the raw bytes.
  fs.listings[tree.path("d")] = {{"\xFE", FileType::Regular}, {"\xFF", FileType::Regular}, {"z", FileType::Regular}};
  EXPECT_EQ(names(sorted_directory_entries(scripted, tree.path("d"), diagnostics)),
            (std::vector<std::string>{"z", "\xFE", "\xFF"}));
  // Bad names raise no diagnostic while listing; entry_name reports them later.
  EXPECT_TRUE(diagnostics.empty());
}

// A path that cannot be listed gives an empty result. A missing path is silent, while a file, a
// link or a failed inspection is reported relative to the context root.
TEST(SortedDirectoryEntries, WhatCannotBeListed) {
  TempTree tree;
  tree.file("file");
  tree.dir("real");
  tree.symlink("real", "link");
  const DiscoveryContext context{tree.root(), system_file_system()};
  std::vector<DiscoveryDiagnostic> diagnostics;

  EXPECT_TRUE(sorted_directory_entries(context, tree.path("missing"), diagnostics).empty());
  EXPECT_TRUE(diagnostics.empty());

  // A file gets kind 10 and a link gets kind 9; the link is not followed into real.
  EXPECT_TRUE(sorted_directory_entries(context, tree.path("file"), diagnostics).empty());
  EXPECT_TRUE(sorted_directory_entries(context, tree.path("link"), diagnostics).empty());
  // A missing parent is silent; a parent that is a file is not (ENOTDIR).
  EXPECT_TRUE(sorted_directory_entries(context, tree.path("missing/x"), diagnostics).empty());
  EXPECT_TRUE(sorted_directory_entries(context, tree.path("file/x"), diagnostics).empty());
  EXPECT_EQ(diagnostics, (std::vector<DiscoveryDiagnostic>{
                             {"file", "canonical directory path is not a directory", 10},
                             {"link", "canonical directory is a symlink", 9},
                             {"file/x", "cannot inspect directory: Not a directory (os error 20)", 12},
                         }));
}

TEST(SortedDirectoryEntries, SwapToLinkAfterTheCheckIsNotFollowed) {
  // lstat sees a directory, but the path is a link by the time it is opened
  // (Linux refuses O_DIRECTORY|O_NOFOLLOW on a link with ENOTDIR).
  TempTree tree;
  tree.file("real/secret");
  tree.symlink("real", "link");
  ScriptedFileSystem fs;
  // lstat of link answers as real, so only the no-follow open stands between the walk and secret;
  // the ENOTDIR from that open is reported as "cannot read directory".
  fs.lstat_as[tree.path("link")] = tree.path("real");
  const DiscoveryContext context{tree.root(), fs};
  std::vector<DiscoveryDiagnostic> diagnostics;
  EXPECT_TRUE(sorted_directory_entries(context, tree.path("link"), diagnostics).empty());
  EXPECT_EQ(diagnostics, (std::vector<DiscoveryDiagnostic>{
                             {"link", "cannot read directory: Not a directory (os error 20)", 12}}));
}

// Without listed types, entry_type falls back to lstat: a link is Symlink, not its target's type,
// and a fifo is Other. A failed lstat gives nullopt plus a kind 12 diagnostic, and the entries
// come in sorted order f, l, p, sub.
TEST(EntryChecks, TypeFromMetadataWhenTheListingGivesNone) {
  TempTree tree;
  tree.file("d/f");
  tree.dir("d/sub");
  tree.symlink("f", "d/l");
  tree.fifo("d/p");
  ScriptedFileSystem fs;
  fs.untyped_listings.insert(tree.path("d"));
  fs.lstat_errors[tree.path("d/sub")] = EACCES;
  const DiscoveryContext context{tree.root(), fs};
  std::vector<DiscoveryDiagnostic> diagnostics;
  std::vector<std::optional<FileType>> types;
  for (const auto& entry : sorted_directory_entries(context, tree.path("d"), diagnostics)) {
    EXPECT_FALSE(entry.listed_type.has_value());
    types.push_back(entry_type(context, entry, diagnostics));
  }
  EXPECT_EQ(types, (std::vector<std::optional<FileType>>{FileType::Regular, FileType::Symlink, FileType::Other,
                                                         std::nullopt}));
  EXPECT_EQ(diagnostics, (std::vector<DiscoveryDiagnostic>{
                             {"d/sub", "cannot classify directory entry: Permission denied (os error 13)", 12}}));
}

// entry_name gives nothing for a name that is not UTF-8, and the diagnostic carries the whole
// lossy path because no repository-relative one exists.
TEST(EntryChecks, NonUtf8NameIsReportedWithTheWholePath) {
  TempTree tree;
  tree.file("d/bad\xFFname");
  const DiscoveryContext context{tree.root(), system_file_system()};
  std::vector<DiscoveryDiagnostic> diagnostics;
  const auto entries = sorted_directory_entries(context, tree.path("d"), diagnostics);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(entry_name(context, entries[0], diagnostics).has_value());
  EXPECT_EQ(diagnostics, (std::vector<DiscoveryDiagnostic>{
                             {tree.root() + "/d/bad\uFFFDname", "canonical path component is not UTF-8", 2}}));
}

// The comparison is lexical by components. Repeated slashes, "." and a trailing slash are ignored,
// ".." is refused rather than resolved, "/repo2" is not under "/repo", and a relative root never
// matches an absolute path. The root itself gives "". A bad byte in the root is allowed, because
// only the components below it are converted.
TEST(PortablePath, ComponentsBelowTheRoot) {
  const struct {
    std::string root;
    std::string path;
    std::string expected;  // "!" + failure text when it fails
  } cases[] = {
      {"/repo", "/repo/.ai/tasks/x.md", ".ai/tasks/x.md"},
      {"/repo/", "/repo//.ai/./tasks/", ".ai/tasks"},
      {"/repo", "/repo", ""},
      {".", "./.ai/x", ".ai/x"},
      {"", ".ai/x", ".ai/x"},
      {"../r", "../r/.ai", ".ai"},
      {"/repo", "/other/.ai", "!path is not repository-relative"},
      {"/repo", "/repo2/.ai", "!path is not repository-relative"},
      {"/repo", "/repo/.ai/../x", "!path is not repository-relative"},
      {"repo", "/repo/.ai", "!path is not repository-relative"},
      {"/repo", "/", "!path is not repository-relative"},
      {"/repo", "/repo/.ai/bad\xFF/x", "!path component is not UTF-8"},
      {"/r\xFF", "/r\xFF/.ai/\xC3\xA9", ".ai/\xC3\xA9"},
  };
  for (const auto& c : cases) {
    const auto portable = portable_path(c.root, c.path);
    // Folds success and failure into one string so every case is one comparison.
    const std::string got = portable.ok() ? portable.value() : "!" + portable.error();
    EXPECT_EQ(got, c.expected) << c.root << " | " << c.path;
  }
}

// Uses the repository-relative path when it can be formed, and otherwise the whole path decoded
// lossily.
TEST(Diagnostic, FallsBackToTheLossyWholePath) {
  EXPECT_EQ(diagnostic("/repo", "/repo/.ai/x", 1, "m"), (DiscoveryDiagnostic{".ai/x", "m", 1}));
  EXPECT_EQ(diagnostic("/repo", "/elsewhere/\xFF", 2, "m"), (DiscoveryDiagnostic{"/elsewhere/\uFFFD", "m", 2}));
}

// One differing byte deep inside 200,000 bytes makes the digest check depend on every byte being
// read.
TEST(SourceMetadata, DigestSizeAndNanosecondTimes) {
  TempTree tree;
  tree.file("empty");
  std::string big(200'000, 'x');
  big[123'456] = 'y';
  tree.file("big", big);
  // Access time is left untouched (UTIME_OMIT); the modification time is set before the epoch, at
  // -2 s plus 123,456,789 ns, on the entry itself.
  const timespec times[2] = {{0, UTIME_OMIT}, {-2, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("big").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

  const auto empty = source_metadata(system_file_system(), tree.path("empty"));
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(empty->byte_size, 0u);
  // Zero bytes give the digest of empty input and size 0.
  EXPECT_EQ(empty->content_sha256, testing::kEmptySha256);

  const auto read = source_metadata(system_file_system(), tree.path("big"));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->byte_size, big.size());
  EXPECT_EQ(read->content_sha256, support::sha256_hex(big));
  EXPECT_EQ(read->modified_at_ns, (FileTime{-2, 123'456'789}));
  struct stat st {};
  ASSERT_EQ(::lstat(tree.path("big").c_str(), &st), 0);
  ASSERT_TRUE(read->changed_at_ns.has_value());
  // The change time cannot be set, so it is compared with what lstat reports.
  EXPECT_EQ(*read->changed_at_ns, (FileTime{st.st_ctim.tv_sec, static_cast<std::uint32_t>(st.st_ctim.tv_nsec)}));
}

// Nanoseconds must lie within 0 to 999,999,999, while seconds may be negative.
TEST(SourceMetadata, FileTimesOutOfRange) {
  EXPECT_EQ(file_time(5, 0), (FileTime{5, 0}));
  EXPECT_EQ(file_time(-1, 999'999'999), (FileTime{-1, 999'999'999}));
  EXPECT_FALSE(file_time(5, -1).has_value());
  EXPECT_FALSE(file_time(5, 1'000'000'000).has_value());
}

// Without scripting, the first look alone rejects the link, the fifo and the directory; a missing
// path gives the system text.
TEST(SourceMetadata, NeverFollowsOrBlocksOnASwappedEntry) {
  TempTree tree;
  tree.file("regular", "content");
  tree.file("outside", "outside the tree");
  tree.symlink("outside", "link");
  tree.fifo("pipe");
  tree.dir("dir");

  // What the first look sees.
  EXPECT_EQ(source_metadata(system_file_system(), tree.path("link")).error(),
            "source became a symlink while it was being read");
  EXPECT_EQ(source_metadata(system_file_system(), tree.path("pipe")).error(), "source is not a regular file");
  EXPECT_EQ(source_metadata(system_file_system(), tree.path("dir")).error(), "source is not a regular file");
  EXPECT_EQ(source_metadata(system_file_system(), tree.path("missing")).error(),
            "No such file or directory (os error 2)");

  // The first look saw a regular file; by the open the entry was swapped.
  ScriptedFileSystem fs;
  // Here lstat sees a regular file each time, so the open itself must refuse the swapped entry;
  // the fifo case ends only if that open does not wait for a writer.
  for (const char* swapped : {"link", "pipe", "dir"}) fs.lstat_as[tree.path(swapped)] = tree.path("regular");
  EXPECT_EQ(source_metadata(fs, tree.path("link")).error(), "source became a symlink while it was being read");
  EXPECT_EQ(source_metadata(fs, tree.path("pipe")).error(), "source is not a regular file");
  EXPECT_EQ(source_metadata(fs, tree.path("dir")).error(), "source is not a regular file");
}

// An open or read failure yields only the system text and errno, with no context phrase.
TEST(SourceMetadata, OpenAndReadFailuresGiveTheSystemText) {
  TempTree tree;
  tree.file("a", "x");
  ScriptedFileSystem fs;
  fs.open_errors[tree.path("a")] = EACCES;
  EXPECT_EQ(source_metadata(fs, tree.path("a")).error(), "Permission denied (os error 13)");
  fs.open_errors.clear();
  fs.read_errors[tree.path("a")] = EIO;
  EXPECT_EQ(source_metadata(fs, tree.path("a")).error(), "Input/output error (os error 5)");
}

// Interior "." and repeated slashes are dropped, but a leading "." is kept, so "./a" differs from
// "a". ".." is not resolved, and absolute never equals relative.
TEST(Paths, LexicalComponents) {
  EXPECT_TRUE(same_components("/a//b/./c/", "/a/b/c"));
  EXPECT_TRUE(same_components("./a", "././a"));
  EXPECT_FALSE(same_components("./a", "a"));
  EXPECT_FALSE(same_components("a/../b", "b"));
  EXPECT_FALSE(same_components("/a", "a"));
  // An empty base gives the name alone, and a '/' is added only when the base does not already end
  // in one.
  EXPECT_EQ(join_path("", ".ai"), ".ai");
  EXPECT_EQ(join_path("/", ".ai"), "/.ai");
  EXPECT_EQ(join_path("/r/", ".ai"), "/r/.ai");
  EXPECT_EQ(join_path("/r", ".ai"), "/r/.ai");
}

}  // namespace
}  // namespace vorlen::memory::source

namespace vorlen::memory::source {
namespace {

// Unlike source_metadata, this read follows a link to its target, but it still refuses anything
// that is not a regular file.
TEST(ReadRegularFile, ReadsRegularFilesOnly) {
  TempTree tree;
  std::string big(300'001, 'q');
  tree.file("big", big);
  tree.file("empty");
  tree.symlink("big", "link");
  tree.fifo("pipe");
  tree.dir("dir");

  EXPECT_EQ(read_regular_file(tree.path("big")).value(), big);
  EXPECT_EQ(read_regular_file(tree.path("empty")).value(), "");
  EXPECT_EQ(read_regular_file(tree.path("link")).value(), big);  // an ordinary read follows the link
  // Neither may hang or read without end.
  EXPECT_EQ(read_regular_file(tree.path("pipe")).error(), "source is not a regular file");
  // /dev/zero is a character device that never reaches end of file, so it must be refused before
  // reading.
  EXPECT_EQ(read_regular_file("/dev/zero").error(), "source is not a regular file");
  EXPECT_EQ(read_regular_file(tree.path("dir")).error(), "source is not a regular file");
  EXPECT_EQ(read_regular_file(tree.path("missing")).error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vorlen::memory::source
