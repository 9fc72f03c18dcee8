// Times load over a generated tree of 10,000 documents, on all cores and pinned to one CPU, beside cmark-gfm parsing them.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "memory/corpus/main/load.hpp"
#include "memory/source/main/collect_memory_sources.hpp"
#include "support/work_pool.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorlen::memory;

// Ten thousand documents; every timing is the best of three runs.
constexpr std::size_t kDocuments = 10000;
constexpr int kRuns = 3;

// Fields are zero-padded; the trailing six-digit i keeps stamps distinct for every i below one
// million.
std::string stamp(std::size_t i) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "2025%02zu%02zuT%02zu%02zu%02zu_%06zuZ", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                (i / 60) % 60, i);
  return buffer;
}

// A memory document of a few kilobytes: outline, checklists, relationships, links, code, a table.
std::string document(std::size_t i, std::mt19937_64& rng) {
  // rng chooses the number of phases (2 to 5), the items per phase (3 to 8) and some link targets,
  // so seed 11 in main always yields the same tree.
  std::ostringstream out;
  out << "# Document " << i << ": improve the " << (i % 13) << "th subsystem\n\n";
  out << "Intro paragraph with #tag" << (i % 17) << ", a [link](../notes/" << stamp((i + 3) % kDocuments)
      << "__NOTE-n.md#context) and https://example.com/issue/" << i << ".\nIt goes on for a second line with `inline code`.\n\n";
  out << "## Status\n\n- depends-on: [[" << stamp((i + 1) % kDocuments) << "]], [[doc-" << (i + 7) % kDocuments
      << "#Goals]]\n- related: [notes](notes.md)\n\n";
  // 2 + (0..3) gives between 2 and 5 phases.
  const std::size_t phases = 2 + rng() % 4;
  for (std::size_t p = 1; p <= phases; ++p) {
    out << "## Phase " << p << ": Step " << p << "\n\n";
    // 3 + (0..5) gives between 3 and 8 items.
    const std::size_t items = 3 + rng() % 6;
    for (std::size_t k = 0; k < items; ++k) {
      out << "- [" << (k % 3 == 0 ? 'x' : ' ') << "] item " << k << " of phase " << p << " with **bold** and _emph_";
      if (k % 4 == 0) out << " see [[doc-" << rng() % kDocuments << "]]";
      out << "\n";
      if (k % 3 == 1) out << "  - nested detail " << k << " #nested\n";
    }
    out << "\nSome prose about the phase: it explains why the work matters, what the risks are and how the\n"
           "verification is done. Another sentence follows to make a paragraph of realistic length.\n\n";
    if (p % 2 == 0) out << "```cpp\nint main() { return " << p << "; }\n```\n\n";
  }
  out << "## Evidence\n\n| check | result |\n|---|---|\n| build | ok |\n| tests | " << i % 100 << " passed |\n\n";
  out << "## Open Questions\n\n1. Is the approach sound?\n2. What about <https://example.org/faq>?\n";
  return out.str();
}

template <typename F>
double best_seconds(F&& f) {
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The best time of load alone; each corpus is released after its clock stopped.
double best_load_seconds(const source::DiscoveryResult& discovery, corpus::MemoryCorpus* keep) {
  // The clock stops before the corpus leaves scope, so destroying it is never timed.
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    corpus::MemoryCorpus corpus = corpus::load(discovery);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // keep receives the last run's corpus. Replacing its earlier contents also happens after that
    // run's clock has stopped.
    if (keep != nullptr) *keep = std::move(corpus);
  }
  return best;
}

// Counts the documents whose parsed value is present.
std::size_t parsed_count(const corpus::MemoryCorpus& c) {
  std::size_t n = 0;
  for (const auto& d : c.documents) n += d.parsed ? 1 : 0;
  return n;
}

// Runs load in a child pinned to one CPU before the work pool exists there, so the pool has one worker.
double pinned_load_seconds(const source::DiscoveryResult& discovery) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::abort();
  const pid_t child = ::fork();
  // The child restricts itself to the CPU it is running on at that moment.
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    // Distinct exit codes mark which step failed. _Exit skips destructors and atexit handlers, so
    // the child never runs the parent's cleanup a second time.
    if (::sched_setaffinity(0, sizeof one, &one) != 0) std::_Exit(2);
    const double seconds = best_load_seconds(discovery, nullptr);
    const std::size_t workers = vorlen::support::pool_concurrency();
    if (::write(pipe_fds[1], &seconds, sizeof seconds) != sizeof seconds) std::_Exit(3);
    if (::write(pipe_fds[1], &workers, sizeof workers) != sizeof workers) std::_Exit(3);
    std::_Exit(0);
  }
  double seconds = 0;
  std::size_t workers = 0;
  // Reads the two values in the order the child wrote them; a short read aborts.
  if (::read(pipe_fds[0], &seconds, sizeof seconds) != sizeof seconds) std::abort();
  if (::read(pipe_fds[0], &workers, sizeof workers) != sizeof workers) std::abort();
  int status = 0;
  ::waitpid(child, &status, 0);
  // Prints the worker count the child reported, as a check that the pinning took effect.
  std::printf("  (pinned child ran with %zu worker)\n", workers);
  return seconds;
}

// Parses each text with a fresh parser that has five extensions, with default options plus
// footnotes, and frees each tree right away. The whole loop is one timed unit, best of three.
double cmark_seconds(const std::vector<std::string>& texts) {
  cmark_gfm_core_extensions_ensure_registered();
  const char* const names[] = {"table", "strikethrough", "tasklist", "autolink", "tagfilter"};
  return best_seconds([&] {
    for (const std::string& text : texts) {
      cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_FOOTNOTES);
      for (const char* name : names) cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
      cmark_parser_feed(parser, text.data(), text.size());
      cmark_node* root = cmark_parser_finish(parser);
      cmark_node_free(root);
      cmark_parser_free(parser);
    }
  });
}

}  // namespace

int main() {
  // pid-unique directory so two runs never share a tree.
  const fs::path root = fs::temp_directory_path() / ("vorlen-markdown-bench-" + std::to_string(::getpid()));
  std::mt19937_64 rng(11);
  std::vector<std::string> texts;
  texts.reserve(kDocuments);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < kDocuments; ++i) {
    // Even indices are in-progress tasks and odd ones are notes, so each kind has 5000 documents.
    const bool task = i % 2 == 0;
    const fs::path directory = root / (task ? ".ai/tasks/in-progress" : ".ai/knowledge/repo/notes");
    fs::create_directories(directory);
    texts.push_back(document(i, rng));
    bytes += texts.back().size();
    std::ofstream(directory / (stamp(i) + "__" + (task ? "FEAT-" : "NOTE-") + "doc-" + std::to_string(i) + ".md"),
                  std::ios::binary)
        << texts.back();
  }
  // Both timed loads use this one discovery, so discovery itself is never timed.
  const source::DiscoveryResult discovery = source::collect_memory_sources(root);  // also warms the page cache

  // The pinned child is forked before this process runs load itself.
  const double pinned = pinned_load_seconds(discovery);
  corpus::MemoryCorpus corpus;
  const double all = best_load_seconds(discovery, &corpus);
  const double cmark = cmark_seconds(texts);

  std::printf("tree: %zu documents, %.1f MB; %zu parsed, %zu corpus diagnostics\n", discovery.documents.size(),
              static_cast<double>(bytes) / 1e6, parsed_count(corpus), corpus.corpus_diagnostics.size());
  std::printf("load, all cores (%zu workers): %.3f s\n", vorlen::support::pool_concurrency(), all);
  std::printf("load, pinned to one CPU:        %.3f s\n", pinned);
  std::printf("cmark-gfm parse only, one by one (tree freed each time): %.3f s\n", cmark);
  // The first ratio is above 1 when load on all cores beats cmark-gfm; the second compares one CPU
  // against it.
  std::printf("ratio cmark-gfm / load all cores: %.2fx (target > 1)\n", cmark / all);
  std::printf("ratio load one CPU / cmark-gfm:   %.2fx (target < 3)\n", pinned / cmark);
  // Removes the generated tree; the directory name contains the pid, so another run's tree is not
  // touched.
  fs::remove_all(root);
  return 0;
}
