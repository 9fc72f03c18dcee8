// Benchmark: parses a CPython standard library single-threaded and compares with ast.parse.
//
//   python_parser_bench [STDLIB_DIR [PYTHON]]
//
// Defaults to the 3.12 standard library and interpreter under ~/.pyenv. Every .py file outside
// site-packages that is valid UTF-8 is read once; our parser and that interpreter's ast.parse
// then each parse all of them (best of several rounds), and the program prints both
// throughputs in MB/s and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "python_parser/parse.hpp"

namespace fs = std::filesystem;

namespace {

// Uses the lead byte's high bits to choose the sequence length: below 0x80 gives 1, 110xxxxx gives
// 2, 1110xxxx gives 3, 11110xxx gives 4, and anything else (a stray continuation byte or 0xF8 and
// above) gives 0. It then requires each following byte to match 10xxxxxx. Example: C3 A9 has C3>>5
// == 6, so n is 2, and A9&0xC0 == 0x80.
bool valid_utf8(const std::string& s) {
  std::size_t i = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  while (i < s.size()) {
    const unsigned char c = p[i];
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off at the end fails too: a lone final 0xE2 needs three bytes but only one
    // remains.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Throughput of CPython's ast.parse on the listed files, measured by the interpreter itself.
double cpython_mb_per_s(const std::string& python, const std::string& list_path) {
  // The script reads the newline-separated path list named by argv[1] and totals the UTF-8 bytes.
  // It keeps the best of 3 rounds, skipping sources that fail to parse, and prints MB/s as a
  // single line.
  const std::string script =
      "import ast,sys,time,warnings\n"
      "warnings.simplefilter('ignore')\n"
      "srcs=[open(p,encoding='utf-8').read() for p in open(sys.argv[1]).read().split('\\n') if p]\n"
      "size=sum(len(s.encode('utf-8')) for s in srcs)\n"
      "best=None\n"
      "for _ in range(3):\n"
      "  t=time.perf_counter()\n"
      "  for s in srcs:\n"
      "    try: ast.parse(s)\n"
      "    except Exception: pass\n"
      "  d=time.perf_counter()-t\n"
      "  best=d if best is None else min(best,d)\n"
      "print(size/best/1e6)\n";
  // The script is written next to the list file and removed once the interpreter has finished.
  const std::string script_path = list_path + ".py";
  std::ofstream(script_path) << script;
  const std::string command = "'" + python + "' '" + script_path + "' '" + list_path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  // If popen fails or prints nothing, the result is 0; main then prints 0 and skips the ratio.
  if (!pipe) return 0;
  char buffer[128] = {0};
  const bool got = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
  pclose(pipe);
  std::remove(script_path.c_str());
  return got ? std::atof(buffer) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* home = std::getenv("HOME");
  // Both defaults are built from HOME. If HOME is unset they begin at the filesystem root.
  const std::string root = argc > 1 ? argv[1] : std::string(home ? home : "") + "/.pyenv/versions/3.12.1/lib/python3.12";
  const std::string python = argc > 2 ? argv[2] : std::string(home ? home : "") + "/.pyenv/versions/3.12.1/bin/python";
  std::vector<std::string> paths;
  std::vector<std::string> sources;
  std::size_t bytes = 0;
  std::error_code ec;
  // With the error_code constructor, a root that cannot be opened yields the end iterator. The
  // loop then does nothing, and main exits with status 2.
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "site-packages") {
      // Skips the contents of site-packages while the walk continues with its siblings.
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->path().extension() != ".py") continue;
    // Reading in binary keeps the bytes exactly as on disk, so `bytes` matches what the Python
    // script counts after decoding.
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // Non-UTF-8 files are dropped so that both parsers see the same set; the script opens every
    // listed path as UTF-8.
    if (!valid_utf8(text)) continue;
    bytes += text.size();
    paths.push_back(it->path().string());
    sources.push_back(std::move(text));
  }
  if (sources.empty()) {
    std::fprintf(stderr, "no sources under %s\n", root.c_str());
    return 2;
  }
  vorlen::python_parser::ParseOptions options;
  options.minor = 12;
  double best = 1e100;
  std::size_t accepted = 0;
  // Five rounds, keeping the minimum time. `accepted` is reset each round, so the printed count
  // covers a single pass.
  for (int round = 0; round < 5; ++round) {
    accepted = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string& s : sources) {
      const auto r = vorlen::python_parser::parse(s, options);
      accepted += r.accepted() ? 1 : 0;
    }
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    best = std::min(best, d.count());
  }
  // MB/s = bytes / seconds / 1e6. For example, 30,000,000 bytes in 0.5 s gives 60.
  const double ours = static_cast<double>(bytes) / best / 1e6;
  // The process id in the name keeps concurrent runs from sharing one list file.
  const std::string list_path = fs::temp_directory_path() / ("python_parser_bench_" + std::to_string(getpid()));
  {
    // The inner scope closes the stream, so the list is fully written before the interpreter reads
    // it.
    std::ofstream list(list_path);
    for (const auto& p : paths) list << p << '\n';
  }
  const double theirs = cpython_mb_per_s(python, list_path);
  std::remove(list_path.c_str());
  std::printf("files: %zu (%zu accepted for 3.12), %.1f MB\n", sources.size(), accepted, static_cast<double>(bytes) / 1e6);
  std::printf("vorlen python_parser: %.1f MB/s\n", ours);
  std::printf("CPython ast.parse:    %.1f MB/s\n", theirs);
  // The ratio is printed only for a positive CPython figure, which avoids dividing by the 0 that
  // signals failure.
  if (theirs > 0) std::printf("ratio: %.1fx\n", ours / theirs);
  return 0;
}
