// Times walk_python_files of the snapshot library over one root, before any
// Python object is built: prints the best of the runs in seconds and the count.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "facts/snapshot/main/walk_python_files.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ROOT [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  double best = 1e300;
  std::size_t found = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto entries = vorlen::facts::snapshot::walk_python_files(root);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed.count() < best) best = elapsed.count();
    found = entries.size();
  }
  std::printf("%.6f %zu\n", best, found);
  return 0;
}
