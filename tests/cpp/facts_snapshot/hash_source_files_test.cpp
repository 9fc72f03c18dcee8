// Digests of files: regular files only, input order kept, big files in pieces.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "facts/snapshot/main/hash_source_files.hpp"
#include "support/sha256.hpp"
#include "temp_tree.hpp"

namespace vorlen::facts::snapshot {
namespace {

using testing::TempTree;

constexpr const char* kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The digest that the system's sha256sum prints for a file.
std::string sha256sum_of(const std::string& path) {
  const std::string command = "sha256sum '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::array<char, 65> digest{};
  const std::size_t got = std::fread(digest.data(), 1, 64, pipe);
  ::pclose(pipe);
  return std::string(digest.data(), got);
}

TEST(HashSourceFiles, OneSlotPerPathInOrder) {
  TempTree tree;
  const auto file = tree.file("a.py", "print('hi')\n");
  const auto empty = tree.file("empty.py", "");
  tree.dir("pkg");
  tree.link("to_file.py", "a.py");
  tree.link("dangling.py", "nowhere");
  tree.fifo("pipe");

  const std::vector<std::string> paths = {
      file,
      tree.path("missing.py"),
      tree.path("pkg"),
      empty,
      file,                     // duplicates are hashed each time
      tree.path("to_file.py"),  // links are followed
      tree.path("dangling.py"),
      tree.path("pipe"),  // a FIFO fails at once instead of blocking the read
      "/dev/null",
      file + std::string("\0.bak", 5),  // never truncated to the real file
  };
  const auto digests = hash_source_files(paths);
  ASSERT_EQ(digests.size(), paths.size());
  const std::string expected = support::sha256_hex("print('hi')\n");
  EXPECT_EQ(digests[0], expected);
  EXPECT_EQ(digests[1], std::nullopt);
  EXPECT_EQ(digests[2], std::nullopt);
  EXPECT_EQ(digests[3], kEmptyDigest);
  EXPECT_EQ(digests[4], expected);
  EXPECT_EQ(digests[5], expected);
  EXPECT_EQ(digests[6], std::nullopt);
  EXPECT_EQ(digests[7], std::nullopt);
  EXPECT_EQ(digests[8], std::nullopt);
  EXPECT_EQ(digests[9], std::nullopt);
  ASSERT_EQ(digests[0]->size(), 64u);
  EXPECT_EQ(digests[0]->find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(HashSourceFiles, MatchesSha256sumOnManyFilesIncludingOnesLargerThanAChunk) {
  TempTree tree;
  std::vector<std::string> paths;
  // Sizes around the 1 MiB read piece, where a chunking fault would show, and
  // files large enough to be scheduled first, out of input order.
  for (const std::size_t size : {0u, 1u, 4095u, (1u << 20) - 1, 1u << 20, (1u << 20) + 1, 3u << 20,
                                 (8u << 20) + 3, 9u << 20}) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + size) & 0xFF);
    paths.push_back(tree.file("f" + std::to_string(size), content));
  }
  // Real files that no one here wrote.
  for (const char* real : {"/etc/passwd", "/usr/include/stdio.h", "/usr/include/unistd.h"}) {
    if (std::filesystem::is_regular_file(real)) paths.emplace_back(real);
  }
  for (int i = 0; i < 64; ++i) paths.push_back(tree.file("many/" + std::to_string(i), std::string(i * 97, 'q')));
  paths.push_back(paths.front());  // a large file again, last

  const auto digests = hash_source_files(paths);
  ASSERT_EQ(digests.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_TRUE(digests[i].has_value()) << paths[i];
    EXPECT_EQ(*digests[i], sha256sum_of(paths[i])) << paths[i];
  }
}

TEST(HashSourceFiles, EmptyBatch) { EXPECT_TRUE(hash_source_files({}).empty()); }

}  // namespace
}  // namespace vorlen::facts::snapshot
