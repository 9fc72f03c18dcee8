// Generates a memory tree of 10,000 documents and 2,000 skill files, then prints
// the best time of collect_memory_sources beside that of
// `find .ai -type f -print0 | xargs -0 sha256sum` over the same tree, caches warm.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "memory/source/main/collect_memory_sources.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kTaskCount = 6000;
constexpr int kNoteCount = 2200;
constexpr int kDecisionCount = 1600;
// Documents total 6000 tasks + 2200 notes + 1600 decisions = 9800, and each of the 200 bundles
// adds one SKILL.md, giving 10,000. Skill files total 200 bundles × 10 = 2000.
constexpr int kBundleCount = 200;  // each bundle's SKILL.md is a document too
constexpr int kFilesPerBundle = 10;
// Each tool is timed this many times and only its fastest run is reported.
constexpr int kRuns = 7;

// Starts the content with a heading that carries the seed, appends numbered lines until it reaches
// at least `size` bytes, then writes exactly `size` bytes. A failed open ends the process with
// status 1, so the benchmark never times a partial tree.
void write_file(const fs::path& path, std::size_t size, unsigned seed) {
  std::string content = "# Document " + std::to_string(seed) + "\n\n";
  while (content.size() < size) content += "Some words of a memory document, line " + std::to_string(content.size()) + ".\n";
  // Trims the overshoot of the last appended line. A request for 800 bytes always yields an
  // 800-byte file.
  content.resize(size);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

// The names are unique because the fraction field is `i` itself. The other fields cycle, with the
// day kept at 28 or below so it exists in every month. Example: i=25 gives month 2, day 26, hour
// 1, minute 1, second 0, fraction 000025. Indexes reach at most 9799, so the text stays well
// inside 32 bytes.
std::string timestamp(int i) {
  char text[32];
  // Distinct seconds and fractions per document, all real dates.
  std::snprintf(text, sizeof text, "2024%02d%02dT%02d%02d%02d_%06dZ", 1 + i % 12, 1 + i % 28, i % 24, (i / 24) % 60,
                (i / 1440) % 60, i);
  return text;
}

void generate(const fs::path& root) {
  const char* lifecycles[] = {"not-started", "in-progress", "completed", "cancelled", "superseded"};
  const char* prefixes[] = {"SPIKE-", "FIX-", "PERF-", "FEAT-", "REFACTOR-", "CHORE-"};
  // `n` is the running document index shared by tasks, notes and decisions, so names and seeds
  // never repeat across kinds. It ends at 9800.
  int n = 0;
  // Task i goes to lifecycle i%5 and gets prefix i%6. Since 5 and 6 share no factor, every
  // lifecycle/prefix pair occurs once in each 30 tasks.
  for (const char* lifecycle : lifecycles) fs::create_directories(root / ".ai/tasks" / lifecycle);
  for (int i = 0; i < kTaskCount; ++i, ++n) {
    const fs::path dir = root / ".ai/tasks" / lifecycles[i % 5];
    write_file(dir / (timestamp(n) + "__" + prefixes[i % 6] + "task-" + std::to_string(i) + ".md"),
               800 + (i * 37) % 4000, n);
  }
  fs::create_directories(root / ".ai/knowledge/repo/notes");
  for (int i = 0; i < kNoteCount; ++i, ++n) {
    write_file(root / ".ai/knowledge/repo/notes" / (timestamp(n) + "__NOTE-note-" + std::to_string(i) + ".md"),
               800 + (i * 53) % 4000, n);
  }
  fs::create_directories(root / ".ai/knowledge/repo/decisions");
  for (int i = 0; i < kDecisionCount; ++i, ++n) {
    write_file(root / ".ai/knowledge/repo/decisions" / (timestamp(n) + "__ADR-adr-" + std::to_string(i) + ".md"),
               800 + (i * 71) % 4000, n);
  }
  // Each bundle holds a 1500-byte SKILL.md seeded by b, plus ten other files: even f go into
  // references and odd f into scripts, five each.
  for (int b = 0; b < kBundleCount; ++b) {
    const fs::path bundle = root / ".ai/knowledge/repo/skills" / ("skill-" + std::to_string(b));
    fs::create_directories(bundle / "references");
    fs::create_directories(bundle / "scripts");
    write_file(bundle / "SKILL.md", 1500, b);
    for (int f = 0; f < kFilesPerBundle; ++f) {
      const fs::path sub = f % 2 == 0 ? bundle / "references" : bundle / "scripts";
      // For example, f=9 gives 500 + 8973 % 8000 = 1473 bytes. The seed b*100+f keeps headings
      // distinct within a bundle.
      write_file(sub / ("file-" + std::to_string(f) + ".txt"), 500 + (f * 997) % 8000, b * 100 + f);
    }
  }
}

// Returns the minimum wall time over `runs` calls, measured on steady_clock. The huge start value
// means the first run always replaces it; with zero runs it would be returned unchanged.
double best_of(int runs, const std::function<void()>& body) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed.count() < best) best = elapsed.count();
  }
  return best;
}

}  // namespace

int main() {
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array.
  // Afterwards it holds the created directory's path.
  char pattern[] = "/tmp/vorlen-discovery-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = pattern;
  generate(root);

  std::size_t documents = 0;
  std::size_t skill_files = 0;
  std::size_t diagnostics = 0;
  // Every call redoes the full collection. The counts it stores are those of the last call, which
  // are the ones printed.
  const auto ours = [&] {
    const auto result = vorlen::memory::source::collect_memory_sources(root);
    documents = result.documents.size();
    skill_files = result.skill_files.size();
    diagnostics = result.diagnostics.size();
  };
  // Hashing every regular file under .ai makes the peer read all file contents. Its output is
  // discarded, so only the time counts.
  const std::string command = "find '" + root.native() + "/.ai' -type f -print0 | xargs -0 sha256sum > /dev/null";
  const auto peer = [&] {
    // A nonzero status from std::system ends the benchmark rather than reporting a time for a
    // failed run.
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "peer command failed\n");
      std::exit(1);
    }
  };

  // Warm the caches with one run of each before timing.
  ours();
  peer();
  const double ours_seconds = best_of(kRuns, ours);
  const double peer_seconds = best_of(kRuns, peer);

  // These counts come from the last timed call of `ours`.
  std::printf("tree: %zu documents, %zu skill files, %zu diagnostics\n", documents, skill_files, diagnostics);
  std::printf("collect_memory_sources:          %8.2f ms\n", ours_seconds * 1e3);
  std::printf("find | xargs -0 sha256sum:       %8.2f ms\n", peer_seconds * 1e3);
  // A ratio below 1 means collect_memory_sources was faster than the pipeline.
  std::printf("ratio (ours / peer):             %8.3f\n", ours_seconds / peer_seconds);

  // The error_code overload never throws, so a failed cleanup leaves the exit status at 0.
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
