// Generates a memory tree of 10,000 documents with sections, list items and links, then prints the best time of
// rebuild_memory_index (discovery and parsing included) on all cores and pinned to one CPU, beside Python's sqlite3
// inserting the same rows, read back from our index, with executemany in one transaction under the same schema text
// and the same four PRAGMAs with foreign keys on.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "memory/engine/helpers/schema/schema_text.hpp"
#include "memory/engine/main/rebuild_memory_index.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kDocuments = 10000;
constexpr int kRuns = 5;

std::string timestamp(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "2024%02d%02dT%02d%02d%02d_%06dZ", 1 + i % 12, 1 + i % 28, i % 24, (i / 24) % 60,
                (i / 1440) % 60, i);
  return text;
}

std::string slug(int i) { return "doc-" + std::to_string(i); }

// A task of about 2 KB: a title, a preamble, three sections, nine list items and five links.
std::string document(int i) {
  const int a = (i * 7 + 1) % kDocuments, b = (i * 13 + 5) % kDocuments, c = (i * 31 + 11) % kDocuments;
  std::string text = "# Document " + std::to_string(i) + "\n\nWhy this exists, with a #tag-" + std::to_string(i % 50) +
                     " and a link to [[" + slug(a) + "]].\n\n## Context\n\n";
  for (int p = 0; p < 4; ++p) text += "Some context sentence number " + std::to_string(p) + " for the reader.\n";
  text += "\n## Phase 1: Build\n\n- [ ] first step\n- [x] second step\n  - nested detail with `code`\n"
          "- depends-on: [[" + slug(b) + "]]\n- related: [[" + slug(c) + "#Context]]\n\n## Verification\n\n"
          "1. run the tests\n2. read the [guide](https://example.com/guide)\n3. check [[" + slug(a) + "]]\n"
          "4. done\n\nClosing words that make the section longer than a line or two.\n";
  return text;
}

void generate(const fs::path& root) {
  const char* lifecycles[] = {"not-started", "in-progress", "completed"};
  for (const char* lifecycle : lifecycles) fs::create_directories(root / ".ai/tasks" / lifecycle);
  for (int i = 0; i < kDocuments; ++i) {
    const fs::path path = root / ".ai/tasks" / lifecycles[i % 3] / (timestamp(i) + "__FEAT-" + slug(i) + ".md");
    std::ofstream(path, std::ios::binary) << document(i);
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of kRuns rebuilds, in seconds; exits on failure.
double time_rebuilds(const fs::path& root, const fs::path& database) {
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    auto rebuilt = vorlen::memory::engine::rebuild_memory_index(root, database);
    const double elapsed = seconds_since(start);
    if (!rebuilt) {
      std::fprintf(stderr, "rebuild failed: %s\n", rebuilt.error().display().c_str());
      std::exit(1);
    }
    if (elapsed < best) best = elapsed;
  }
  return best;
}

// The peer reads every table of our index (untimed), then times a fresh
// database: the PRAGMAs, the schema text, and one executemany per table in one
// transaction, in the order the build writes them.
constexpr const char* kPeerScript = R"PY(
import sqlite3, sys, time
source, schema_path, target = sys.argv[1], sys.argv[2], sys.argv[3]
schema = open(schema_path).read()
tables = ["documents", "_document_keys", "sections", "_list_items", "tags", "skill_files", "links"]
rows = {}
with sqlite3.connect(source) as db:
    for table in tables:
        rows[table] = db.execute(f"SELECT * FROM {table} ORDER BY rowid").fetchall()
best = None
for run in range(int(sys.argv[4])):
    import os
    if os.path.exists(target):
        os.remove(target)
    start = time.perf_counter()
    db = sqlite3.connect(target, isolation_level=None)
    db.executescript("PRAGMA foreign_keys = ON; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA temp_store = MEMORY;")
    db.execute("BEGIN DEFERRED")
    # executescript would commit first; the statements are run one by one inside the transaction.
    for statement in schema.split(";\n"):
        if statement.strip():
            db.execute(statement)
    for table in tables:
        if rows[table]:
            marks = ", ".join("?" * len(rows[table][0]))
            db.executemany(f"INSERT INTO {table} VALUES ({marks})", rows[table])
    db.execute("COMMIT")
    db.close()
    elapsed = time.perf_counter() - start
    best = elapsed if best is None or elapsed < best else best
print(f"{best:.6f} {sum(len(r) for r in rows.values())}")
)PY";

}  // namespace

int main(int argc, char** argv) {
  // The pinned run is this program again, started with an affinity of one CPU
  // so that the work pool is created with one worker.
  if (argc == 4 && std::string(argv[1]) == "--rebuild") {
    std::printf("%.6f\n", time_rebuilds(argv[2], argv[3]));
    return 0;
  }
  // The generated tree alone, kept for profiling a rebuild with --rebuild.
  if (argc == 3 && std::string(argv[1]) == "--generate") {
    generate(argv[2]);
    return 0;
  }

  char pattern[] = "/tmp/vorlen-index-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  const fs::path root = dir / "repo";
  const fs::path database = dir / "memory.db";
  generate(root);

  // Warm the caches, then time on all cores.
  (void)time_rebuilds(root, database);
  const double all_cores = time_rebuilds(root, database);

  double pinned = -1;
  {
    const std::string command = std::string("taskset -c 0 '") + fs::canonical("/proc/self/exe").native() +
                                "' --rebuild '" + root.native() + "' '" + (dir / "pinned.db").native() + "'";
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr || std::fscanf(out, "%lf", &pinned) != 1) std::fprintf(stderr, "pinned run failed\n");
    if (out != nullptr) ::pclose(out);
  }

  std::ofstream(dir / "schema.sql") << vorlen::memory::engine::kMemorySchemaSql;
  std::ofstream(dir / "peer.py") << kPeerScript;
  double peer = -1;
  long rows = 0;
  {
    const char* python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string command = std::string(python) + " '" + (dir / "peer.py").native() + "' '" + database.native() +
                                "' '" + (dir / "schema.sql").native() + "' '" + (dir / "peer.db").native() + "' " +
                                std::to_string(kRuns);
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr || std::fscanf(out, "%lf %ld", &peer, &rows) != 2) std::fprintf(stderr, "peer run failed\n");
    if (out != nullptr) ::pclose(out);
  }

  std::printf("tree: %d documents, %ld rows\n", kDocuments, rows);
  std::printf("rebuild_memory_index, all cores:          %9.2f ms\n", all_cores * 1e3);
  std::printf("rebuild_memory_index, one CPU:            %9.2f ms\n", pinned * 1e3);
  std::printf("python sqlite3 executemany, same rows:    %9.2f ms\n", peer * 1e3);
  std::printf("ratio all cores / python:                 %9.3f\n", all_cores / peer);
  std::printf("ratio one CPU / python:                   %9.3f\n", pinned / peer);

  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
