// Corpus loading on temporary trees: title rules, read, change and UTF-8 failures, ordering, and any worker count.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tbb/global_control.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "memory/corpus/main/load.hpp"
#include "memory/corpus/main/load_in_order.hpp"
#include "memory/corpus/types.hpp"
#include "memory/source/main/collect_memory_sources.hpp"
#include "support/sha256.hpp"

namespace vorlen::memory::corpus {
namespace {

namespace fs = std::filesystem;
using source::DiscoveredDocument;

// Unlike TempTree, the root is not made canonical, a failed mkdtemp aborts the process, and
// removal uses the throwing remove_all.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vorlen-corpus-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~TempDir() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }
  fs::path write(const std::string& relative, const std::string& content) const {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

 private:
  fs::path root_;
};

// A discovered document as discovery would record the file's content now.
DiscoveredDocument discovered(const TempDir& dir, const std::string& relative, const std::string& content) {
  // The digest and size are taken from content as written now, so rewriting or removing the file
  // afterwards makes load see a file that changed or is gone.
  DiscoveredDocument d;
  d.filesystem_path = dir.write(relative, content);
  d.repository_relative_path = relative;
  d.identity = "note:" + relative;
  d.content_sha256 = support::sha256_hex(content);
  d.byte_size = content.size();
  return d;
}

// Only the kind numbers, in the corpus's own order.
std::vector<std::uint8_t> kinds_of(const MemoryCorpus& corpus) {
  std::vector<std::uint8_t> out;
  for (const auto& d : corpus.corpus_diagnostics) out.push_back(d.kind);
  return out;
}

using Kinds = std::vector<std::uint8_t>;

TEST(Load, TitleRules) {
  struct Case {
    std::string content;
    Kinds kinds;
  };
  // From the expected messages below: 3 is a missing or empty H1, 4 is a first heading that is not
  // H1, and 5 is more than one H1.
  const std::vector<Case> cases = {
      {"# Title\n\nbody\n## Sub\n", {}},
      {"no heading at all\n", {3}},
      {"#\n\nbody\n", {3}},
      {"## Sub\n# Title\n", {4}},
      {"## Sub\nbody\n", {3, 4}},
      {"# One\n# Two\n", {5}},
      {"#\n# Two\n", {3, 5}},
      {"## Sub\n#\n# Two\n", {3, 4, 5}},
      {"", {3}},
      {"---\ntitle: front matter\n---\n# Title\n", {4}},  // a thematic break, a setext level 2, then the title
  };
  TempDir dir;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].content);
    source::DiscoveryResult discovery;
    // Each case gets its own file name, so earlier files do not interfere.
    discovery.documents.push_back(discovered(dir, "doc" + std::to_string(i) + ".md", cases[i].content));
    const MemoryCorpus corpus = load(std::move(discovery));
    ASSERT_EQ(corpus.documents.size(), 1u);
    EXPECT_EQ(kinds_of(corpus), cases[i].kinds);
    // A document is parsed exactly when it has no diagnostic.
    EXPECT_EQ(corpus.documents[0].parsed.has_value(), cases[i].kinds.empty());
  }
}

TEST(Load, MessagesOfEveryKind) {
  TempDir dir;
  source::DiscoveryResult discovery;
  discovery.documents.push_back(discovered(dir, "a-title.md", "## Sub\n#\n# Two\n"));
  DiscoveredDocument removed = discovered(dir, "b-removed.md", "# T\n");
  fs::remove(removed.filesystem_path);
  discovery.documents.push_back(removed);
  DiscoveredDocument changed = discovered(dir, "c-changed.md", "# T\n");
  dir.write("c-changed.md", "# T edited\n");
  discovery.documents.push_back(changed);
  // A lone 0xE9 byte is Latin-1, not valid UTF-8, so the document gets kind 2.
  discovery.documents.push_back(discovered(dir, "d-latin1.md", "# Caf\xE9\n"));
  const MemoryCorpus corpus = load(std::move(discovery));
  const std::vector<CorpusDiagnostic> expected = {
      {"a-title.md", "document must have one non-empty H1 title", 3},
      {"a-title.md", "first authored heading must be H1", 4},
      {"a-title.md", "document must not contain multiple H1 titles", 5},
      {"b-removed.md", "document could not be read after discovery", 0},
      {"c-changed.md", "document content changed after discovery", 1},
      {"d-latin1.md", "document content is not valid UTF-8", 2},
  };
  // Diagnostics come out by path and then by kind, and each kind keeps its message.
  EXPECT_EQ(corpus.corpus_diagnostics, expected);
  ASSERT_EQ(corpus.documents.size(), 4u);
  // Each of the four documents has at least one diagnostic, so none is parsed.
  for (const auto& d : corpus.documents) EXPECT_FALSE(d.parsed.has_value());
  EXPECT_EQ(corpus.documents[2].discovered.repository_relative_path, "c-changed.md");
}

TEST(Load, NonRegularFilesAreReadFailuresAndNeverBlock) {
  TempDir dir;
  source::DiscoveryResult discovery;
  DiscoveredDocument fifo = discovered(dir, "fifo.md", "# T\n");
  fs::remove(fifo.filesystem_path);
  ASSERT_EQ(::mkfifo(fifo.filesystem_path.c_str(), 0600), 0);
  discovery.documents.push_back(fifo);
  DiscoveredDocument directory = discovered(dir, "dir.md", "# T\n");
  fs::remove(directory.filesystem_path);
  fs::create_directory(directory.filesystem_path);
  discovery.documents.push_back(directory);
  // Its recorded content is empty, but the path is replaced by a device, which still counts as a
  // read failure.
  DiscoveredDocument device = discovered(dir, "null.md", "");
  device.filesystem_path = "/dev/null";
  discovery.documents.push_back(device);
  // A symbolic link to a regular file is read through, as an ordinary read does.
  DiscoveredDocument linked = discovered(dir, "target.md", "# Linked\n");
  const fs::path link = dir.root() / "link.md";
  fs::create_symlink(linked.filesystem_path, link);
  linked.filesystem_path = link;
  linked.repository_relative_path = "link.md";
  discovery.documents.push_back(linked);
  const MemoryCorpus corpus = load(std::move(discovery));
  // The FIFO, the directory and the device each give kind 0; the link gives none.
  EXPECT_EQ(kinds_of(corpus), (Kinds{0, 0, 0}));
  ASSERT_EQ(corpus.documents.size(), 4u);
  // Documents are sorted by path: dir.md, fifo.md, link.md, null.md. That puts the link at index
  // 2.
  EXPECT_EQ(corpus.documents[2].discovered.repository_relative_path, "link.md");
  EXPECT_TRUE(corpus.documents[2].parsed.has_value());
}

TEST(Load, SortsItsInputAndPassesSkillFilesAndDiagnosticsThrough) {
  TempDir dir;
  source::DiscoveryResult discovery;
  discovery.documents.push_back(discovered(dir, "z.md", "no title\n"));
  discovery.documents.push_back(discovered(dir, "a.md", "# A\n"));
  discovery.skill_files.resize(2);
  discovery.skill_files[0].repository_relative_path = "s/z";
  discovery.skill_files[1].repository_relative_path = "s/a";
  // Sorting by path and then kind must keep the two ("p2", 3) entries in input order, first before
  // third.
  discovery.diagnostics = {{"p2", "first", 3}, {"p1", "zeta", 9}, {"p2", "second", 1}, {"p2", "third", 3}};
  const MemoryCorpus corpus = load(std::move(discovery));
  ASSERT_EQ(corpus.documents.size(), 2u);
  EXPECT_EQ(corpus.documents[0].discovered.repository_relative_path, "a.md");
  EXPECT_EQ(corpus.skill_files[0].repository_relative_path, "s/a");
  // By path, then kind; messages keep their input order.
  const std::vector<source::DiscoveryDiagnostic> expected = {
      {"p1", "zeta", 9}, {"p2", "second", 1}, {"p2", "first", 3}, {"p2", "third", 3}};
  EXPECT_EQ(corpus.discovery_diagnostics, expected);

  // With no documents, skill files and discovery diagnostics are still passed through, and the
  // diagnostics are still sorted.
  source::DiscoveryResult empty;
  empty.skill_files.resize(1);
  empty.diagnostics = {{"b", "m", 1}, {"a", "m", 1}};
  const MemoryCorpus passed = load(std::move(empty));
  EXPECT_TRUE(passed.documents.empty());
  EXPECT_EQ(passed.skill_files.size(), 1u);
  EXPECT_EQ(passed.discovery_diagnostics[0].path, "a");
}

// Everything a corpus holds, compared field by field.
void expect_same(const MemoryCorpus& a, const MemoryCorpus& b) {
  // Documents are compared by path, identity, digest and parsed form, so loads of the same files
  // in a different input order compare equal.
  ASSERT_EQ(a.documents.size(), b.documents.size());
  for (std::size_t i = 0; i < a.documents.size(); ++i) {
    const auto& x = a.documents[i];
    const auto& y = b.documents[i];
    ASSERT_EQ(x.discovered.repository_relative_path, y.discovered.repository_relative_path);
    ASSERT_EQ(x.discovered.identity, y.discovered.identity);
    ASSERT_EQ(x.discovered.content_sha256, y.discovered.content_sha256);
    ASSERT_EQ(x.parsed, y.parsed) << x.discovered.repository_relative_path;
  }
  EXPECT_EQ(a.corpus_diagnostics, b.corpus_diagnostics);
  EXPECT_EQ(a.discovery_diagnostics, b.discovery_diagnostics);
  EXPECT_EQ(a.skill_files.size(), b.skill_files.size());
}

std::string stamp(std::size_t i) {
  // A name built from i alone: month 1 + i % 12, day 1 + i % 28, and the full i in six digits, so
  // names differ for every i below a million. For example, i = 61 gives "20250206T130101_000061Z".
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "2025%02zu%02zuT%02zu%02zu%02zu_%06zuZ", 1 + i % 12, 1 + i % 28, i % 24,
                i % 60, (i / 60) % 60, i);
  return buffer;
}

// A tree of `count` documents, a few without a title and a few not UTF-8.
void write_generated_tree(const TempDir& dir, std::size_t count) {
  // Multiples of 97 lose their title, and multiples of 101 end with a 0xFF byte that is not UTF-8;
  // 0 gets both. Even indexes become tasks and odd ones notes. Each document's depends-on names
  // the next stamp, and the last one wraps to stamp(0).
  for (std::size_t i = 0; i < count; ++i) {
    std::string body = "# Document " + std::to_string(i) + "\n\nIntro with #tag" + std::to_string(i % 7) +
                       " and https://example.com/" + std::to_string(i) + ".\n\n## Status\n\n- depends-on: [[" +
                       stamp((i + 1) % count) + "]]\n- [x] step one\n- [ ] step two `code`\n\n## Phase " +
                       std::to_string(i % 4) + ": Work\n\n```sh\necho " + std::to_string(i) + "\n```\n";
    if (i % 97 == 0) body = "## no title " + std::to_string(i) + "\n";
    if (i % 101 == 0) body += "\xFF";
    const std::string directory = i % 2 == 0 ? ".ai/tasks/in-progress/" : ".ai/knowledge/repo/notes/";
    const std::string prefix = i % 2 == 0 ? "FEAT-" : "NOTE-";
    dir.write(directory + stamp(i) + "__" + prefix + "doc-" + std::to_string(i) + ".md", body);
  }
}

TEST(Load, SameCorpusWithOneWorkerAndWithAllOnAGeneratedTree) {
  TempDir dir;
  const std::size_t count = 1200;
  write_generated_tree(dir, count);
  const source::DiscoveryResult discovery = source::collect_memory_sources(dir.root());
  // Discovery must find every generated file without complaint, so any diagnostic comes from load.
  ASSERT_EQ(discovery.documents.size(), count);
  ASSERT_TRUE(discovery.diagnostics.empty());

  const MemoryCorpus parallel = load(discovery);
  MemoryCorpus single;
  {
    // While this object lives, TBB runs with a single worker, giving the sequential result to
    // compare against.
    const tbb::global_control one_worker(tbb::global_control::max_allowed_parallelism, 1);
    single = load(discovery);
  }
  expect_same(parallel, single);
  std::size_t parsed = 0;
  for (const auto& d : parallel.documents) parsed += d.parsed.has_value() ? 1 : 0;
  // The planted failures are the multiples of 97 or 101 below 1200: 13 + 12 - 1 = 24 indexes, well
  // under a tenth.
  EXPECT_GT(parsed, count * 9 / 10);
  EXPECT_FALSE(parallel.corpus_diagnostics.empty());
  // Loading again in reverse order gives the same corpus.
  source::DiscoveryResult reversed = discovery;
  std::reverse(reversed.documents.begin(), reversed.documents.end());
  expect_same(load(std::move(reversed)), parallel);
}


// The documents one by one, each with its own diagnostics, then the corpus.
MemoryCorpus load_in_order(source::DiscoveryResult discovery, const MemoryCorpus& expected) {
  // Documents are taken in index order. wait_for blocks until document i is ready and returns
  // nullptr when loading ends without it.
  LoadInOrder loading(std::move(discovery));
  EXPECT_EQ(loading.size(), expected.documents.size());
  std::size_t diagnostic = 0;
  for (std::size_t i = 0; i < loading.size(); ++i) {
    const LoadedDocument* loaded = loading.wait_for(i);
    if (loaded == nullptr) {
      ADD_FAILURE() << "document " << i << " never loaded";
      break;
    }
    EXPECT_EQ(loaded->first.discovered.repository_relative_path,
              expected.documents[i].discovered.repository_relative_path);
    EXPECT_EQ(loaded->first.parsed, expected.documents[i].parsed);
    // Each handed-out document carries only its own diagnostics; together they must add up to the
    // corpus's diagnostics.
    for (const CorpusDiagnostic& d : loaded->second) {
      EXPECT_EQ(d.path, loaded->first.discovered.repository_relative_path);
      ++diagnostic;
    }
  }
  EXPECT_EQ(diagnostic, expected.corpus_diagnostics.size());
  // finish returns the complete corpus, which is checked against load's result.
  return loading.finish();
}

TEST(LoadInOrder, HandsOutEveryDocumentInOrderAndEndsWithTheCorpusOfLoad) {
  TempDir dir;
  write_generated_tree(dir, 700);
  source::DiscoveryResult discovery = source::collect_memory_sources(dir.root());
  discovery.skill_files.resize(2);
  discovery.skill_files[0].repository_relative_path = "s/z";
  discovery.skill_files[1].repository_relative_path = "s/a";
  discovery.diagnostics = {{"p2", "first", 3}, {"p1", "zeta", 9}};
  const MemoryCorpus expected = load(discovery);
  ASSERT_FALSE(expected.corpus_diagnostics.empty());

  expect_same(load_in_order(discovery, expected), expected);
  // Unsorted input is sorted as load sorts it.
  source::DiscoveryResult reversed = discovery;
  std::reverse(reversed.documents.begin(), reversed.documents.end());
  expect_same(load_in_order(std::move(reversed), expected), expected);
  {
    const tbb::global_control one_worker(tbb::global_control::max_allowed_parallelism, 1);
    expect_same(load_in_order(discovery, expected), expected);
  }
  // Finishing without taking any document still loads them all.
  LoadInOrder untouched(discovery);
  expect_same(untouched.finish(), expected);
  // Nothing to load still passes the rest through.
  source::DiscoveryResult empty;
  empty.diagnostics = {{"b", "m", 1}, {"a", "m", 1}};
  LoadInOrder nothing(std::move(empty));
  EXPECT_EQ(nothing.size(), 0u);
  EXPECT_EQ(nothing.finish().discovery_diagnostics[0].path, "a");
}

TEST(LoadInOrder, WorkAskedToStopEndsTheWaitingWithoutADocument) {
  TempDir dir;
  write_generated_tree(dir, 300);
  const source::DiscoveryResult discovery = source::collect_memory_sources(dir.root());
  // The interruption callback always answers true, so the loading is asked to stop from the start.
  support::interruption::Scope scope([](void*) { return true; }, nullptr);
  LoadInOrder loading(discovery);
  const std::size_t size = loading.size();
  std::size_t handed_out = 0;
  // Handing out stops at the first nullptr. Fewer than all documents come out this way, yet finish
  // still returns every document.
  for (std::size_t i = 0; i < size && loading.wait_for(i) != nullptr; ++i) ++handed_out;
  EXPECT_LT(handed_out, size);
  EXPECT_EQ(loading.finish().documents.size(), size);
}

}  // namespace
}  // namespace vorlen::memory::corpus
