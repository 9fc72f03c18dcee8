// Benchmark: our parser and renderer beside cmark-gfm on one large file, and scaling on pathological inputs.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <sstream>
#include <string>
#include <vector>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "commonmark/parse_events.hpp"
#include "html_renderer.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Builds a cmark-gfm parser with raw HTML allowed and footnotes on, and attaches the table,
// strikethrough and tasklist extensions. It feeds the whole text in one call and renders with the
// parser's extension list. It copies the rendered C string, then frees the buffer, the tree and
// the parser, so the returned string owns all of its data.
std::string cmark_gfm_html(const std::string& markdown) {
  const int options = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;
  cmark_parser* parser = cmark_parser_new(options);
  // The lookups by name need the core extensions to be registered first; main does that before any
  // benchmark runs.
  for (const char* name : {"table", "strikethrough", "tasklist"})
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
  cmark_parser_feed(parser, markdown.data(), markdown.size());
  cmark_node* doc = cmark_parser_finish(parser);
  char* html = cmark_render_html(doc, options, cmark_parser_get_syntax_extensions(parser));
  // Copy first: the renderer's buffer belongs to the caller and is released with free on the next
  // line.
  std::string out(html);
  free(html);
  cmark_node_free(doc);
  cmark_parser_free(parser);
  return out;
}

// cmark-gfm's parse alone (tree built and freed), as a peer on the same inputs.
std::size_t cmark_gfm_parse(const std::string& markdown) {
  // Same options and extensions as cmark_gfm_html, so the parse-only peer handles the same syntax
  // as the full one.
  const int options = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;
  cmark_parser* parser = cmark_parser_new(options);
  for (const char* name : {"table", "strikethrough", "tasklist"})
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
  cmark_parser_feed(parser, markdown.data(), markdown.size());
  cmark_node* doc = cmark_parser_finish(parser);
  // Yields 1 when the document has a first child and 0 otherwise. The value only gives the timed
  // call a result for best_time's sink; it is not a size.
  std::size_t children = cmark_node_first_child(doc) != nullptr;
  cmark_node_free(doc);
  cmark_parser_free(parser);
  return children;
}

// Best of `runs` after one warm-up run, in seconds.
double best_time(int runs, const std::function<std::size_t()>& work) {
  // The untimed first call warms caches and the allocator. Storing each result in a volatile keeps
  // the compiler from dropping calls whose result is otherwise unused.
  volatile std::size_t sink = work();
  // Starts far above any real time, so the first timed run always becomes the best.
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    sink = sink + work();
    double t = std::chrono::duration<double>(Clock::now() - start).count();
    // Keeps the fastest run. With runs = 5 that is the minimum of five timed calls; the warm-up is
    // never among them.
    best = std::min(best, t);
  }
  (void)sink;
  return best;
}

// Counts the user-space instructions this thread retires, which the machine's load does not
// change; time alone on a busy machine mixes real superlinear work with cache and memory effects.
class InstructionCounter {
 public:
  // Opens a hardware instruction counter for the calling thread (pid 0) on any CPU (-1) with no
  // group (-1). It starts disabled and excludes kernel and hypervisor work. When perf_event_open
  // fails it returns -1, so fd_ stays negative and available() is false.
  InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof(attr);
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  // Closes only a descriptor that was actually opened.
  ~InstructionCounter() {
    if (fd_ >= 0) close(fd_);
  }
  // Copying is deleted because two copies would close the same descriptor twice.
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;

  bool available() const { return fd_ >= 0; }

  // Instructions retired by one run of `work`, or 0 when the counter is unavailable.
  std::uint64_t count(const std::function<std::size_t()>& work) const {
    if (fd_ < 0) return 0;
    // Reset and enable come right before the work and disable right after it. The count is then
    // one run of work plus the few instructions around the ioctl calls.
    ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
    volatile std::size_t sink = work();
    ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
    (void)sink;
    std::uint64_t value = 0;
    // A short read is reported as 0, the same as having no counter.
    if (read(fd_, &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value))) return 0;
    return value;
  }

 private:
  // Negative means no counter; it is set once in the constructor.
  int fd_ = -1;
};

// Walks several system directories for regular .md files under 1 MB, skipping symlinks and
// directories it cannot read. It sorts the paths so one machine gives the same corpus on every
// run, then joins the files' contents. A root that does not exist sets ec, and its loop body never
// runs.
std::string machine_markdown() {
  std::vector<std::filesystem::path> files;
  for (const char* root : {"/usr/share/doc", "/usr/lib", "/usr/local/lib", "/root/.pyenv", "/opt"}) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        root, std::filesystem::directory_options::skip_permission_denied, ec);
    // increment(ec) is used instead of ++ so a filesystem error ends this root's walk rather than
    // throwing.
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
      if (it->path().extension() == ".md" && it->file_size(ec) < 1'000'000) files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  std::string all;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    all += buffer.str();
    // A blank line ends any paragraph left open at the end of one file before the next file
    // begins.
    all += "\n\n";
  }
  return all;
}

// Reserves once and then appends s n times; an n of 0 gives an empty string.
std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Joins texts by appending (GCC 12 warns falsely on `"literal" + std::string`).
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

// One pathological class. name is matched by the filter and by --once. make builds an input whose
// size grows with its argument. n is the base size, multiplied by --scale and, for the large
// input, by 10.
struct Pathological {
  const char* name;
  std::function<std::string(std::size_t)> make;
  std::size_t n;
};

}  // namespace

int main(int argc, char** argv) {
  // Options:
  //   --pathological [name part]  only the pathological classes (whose name contains the part)
  //   --scale K                   every class's n times K
  //   --once <class> <factor>     parse that class at factor * n once (for callgrind or perf)
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Takes the first "--scale K" pair and parses K in base 10. A non-number or 0 becomes 1 through
  // max. Both tokens are erased, so --once and --pathological are still found at args[0].
  std::size_t scale = 1;
  // i + 1 < size requires a value after the flag; a trailing --scale with nothing after it stays
  // in args.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--scale") continue;
    scale = std::max<std::size_t>(1, std::strtoul(std::string(args[i + 1]).c_str(), nullptr, 10));
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    break;
  }
  // --once needs a class name and a factor, so it needs at least three arguments.
  bool once = args.size() >= 3 && args[0] == "--once";
  bool pathological_only = once || (!args.empty() && args[0] == "--pathological");
  // An empty filter matches every class, because find of an empty view returns 0.
  std::string_view filter = pathological_only && args.size() > 1 ? args[1] : std::string_view();
  // Registers the core extensions once, before any cmark_find_syntax_extension lookup.
  cmark_gfm_core_extensions_ensure_registered();
  if (!pathological_only) {

  std::string corpus = machine_markdown();
  const char* source = "Markdown files on this machine, joined";
  // Under 100 KB of Markdown found on the machine, a generated sample is used instead; a count of
  // 1 gives the sample once.
  if (corpus.size() < 100'000) {
    corpus = repeat("# Heading\n\nSome *text* with `code`, [links](/u) and **strong** words.\n\n"
                    "- item one\n- item two\n  > quoted\n\n| a | b |\n|---|---|\n| c | d |\n\n"
                    "```\ncode block\n```\n\n",
                    1);
    source = "generated Markdown";
  }
  std::string big;
  while (big.size() < 20'000'000) big += corpus;
  // Megabytes are decimal (1e6 bytes), and the MB/s figures use the same unit. The loop above
  // repeats the corpus until it reaches at least 20 MB; for example, a 7 MB corpus becomes 21 MB.
  double mb = static_cast<double>(big.size()) / 1e6;

  // Each lambda returns a size so the work has a result for the sink. Every measurement is the
  // best of five runs after one warm-up.
  double ours_html = best_time(5, [&] { return vorlen::commonmark::testing::markdown_to_html(big).size(); });
  double theirs = best_time(5, [&] { return cmark_gfm_html(big).size(); });
  double ours_parse = best_time(5, [&] { return vorlen::commonmark::parse_events(big).size(); });

  std::printf("Large file: %.1f MB (%s, repeated)\n", mb, source);
  std::printf("  markdown_to_html (parse + render): %8.1f ms  %7.1f MB/s\n", ours_html * 1e3, mb / ours_html);
  std::printf("  cmark-gfm (parse + render)       : %8.1f ms  %7.1f MB/s\n", theirs * 1e3, mb / theirs);
  std::printf("  parse_events alone                : %8.1f ms  %7.1f MB/s\n", ours_parse * 1e3, mb / ours_parse);
  // Ratios are cmark-gfm's time over ours, so a value above 1 means ours is faster.
  std::printf("  throughput ratio markdown_to_html / cmark-gfm: %.2f\n", theirs / ours_html);
  std::printf("  throughput ratio parse_events / cmark-gfm    : %.2f\n\n", theirs / ours_parse);
  }

  const std::vector<Pathological> cases = {
      {"nested block quotes", [](std::size_t n) { return repeat("> ", n) + "a\n"; }, 10000},
      {"nested lists on one line", [](std::size_t n) { return repeat("- ", n) + "a\n"; }, 10000},
      {"deeply nested lists (bytes ~ depth^2)",
       [](std::size_t n) {
         std::string s;
         // depth is the square root of n, and line i is indented by 2i spaces, so the byte count
         // grows about as depth squared. For example, n = 100000 gives depth 316.
         std::size_t depth = static_cast<std::size_t>(std::sqrt(static_cast<double>(n)));
         for (std::size_t i = 0; i < depth; ++i) s += std::string(2 * i, ' ') + "* a\n";
         return s;
       },
       100000},
      {"nested brackets", [](std::size_t n) { return repeat("[", n) + "a" + repeat("]", n); }, 20000},
      {"nested strong emphasis",
       [](std::size_t n) { return repeat("*a **a ", n) + "b" + repeat(" a** a*", n); }, 10000},
      {"emphasis closers without openers", [](std::size_t n) { return repeat("a_ ", n); }, 30000},
      {"emphasis openers without closers", [](std::size_t n) { return repeat("_a ", n); }, 30000},
      {"mismatched openers and closers", [](std::size_t n) { return repeat("*a_ ", n); }, 30000},
      {"openers and closers multiple of 3",
       [](std::size_t n) { return cat({"a**b", repeat("c* ", n)}); }, 30000},
      {"long delimiter runs", [](std::size_t n) { return repeat("*", n) + "a" + repeat("_", n); }, 30000},
      {"link closers without openers", [](std::size_t n) { return repeat("a]", n); }, 30000},
      {"link openers without closers", [](std::size_t n) { return repeat("[a", n); }, 30000},
      {"link openers and emphasis closers", [](std::size_t n) { return repeat("[ a_", n); }, 30000},
      {"pattern [ (](", [](std::size_t n) { return repeat("[ (](", n); }, 30000},
      {"unclosed links <", [](std::size_t n) { return repeat("[a](<b", n); }, 30000},
      {"unclosed links", [](std::size_t n) { return repeat("[a](b", n); }, 30000},
      {"unclosed link titles", [](std::size_t n) { return repeat("[a](b \"c", n); }, 30000},
      {"unclosed comments", [](std::size_t n) { return cat({"</", repeat("<!--", n)}); }, 30000},
      {"unclosed declarations", [](std::size_t n) { return repeat("<!A ", n); }, 30000},
      {"backtick runs",
       [](std::size_t n) {
         std::string s = "e";
         // Run lengths cycle through 1 to 60 backticks until the text reaches n bytes.
         for (std::size_t i = 1; s.size() < n; ++i) s += std::string(i % 60 + 1, '`') + "e";
         return s;
       },
       100000},
      {"unmatched backtick runs of many lengths",
       [](std::size_t n) {
         std::string s = "e";
         // Each run is one backtick longer than the last, so no two runs have the same length and
         // none closes another. For n = 1800000 that is about 1897 runs.
         for (std::size_t i = 1; s.size() < n; ++i) s += std::string(i, '`') + "e";
         return s;
       },
       1800000},
      {"many reference definitions",
       [](std::size_t n) {
         std::string s;
         // Labels 0 to n-1 each get their own destination; the final line uses three of them.
         for (std::size_t i = 0; i < n; ++i) s += cat({"[", std::to_string(i), "]: /u", std::to_string(i), "\n"});
         return s + "[1] [2] [3]\n";
       },
       20000},
      {"many link references",
       [](std::size_t n) { return cat({"[a]: /u\n\n", repeat("[a] [a][] [x][a] ", n)}); }, 10000},
      {"table with short rows", [](std::size_t n) {
         // A header row of 100 cells and its delimiter row, followed by n body rows of one cell
         // each.
         return repeat("| a ", 100) + "|\n" + repeat("| - ", 100) + "|\n" + repeat("x\n", n);
       }, 30000},
      {"U+0000 bytes", [](std::size_t n) { return repeat(std::string("a\0b ", 4), n); }, 30000},
  };

  // --once parses only the class whose name matches exactly, not as a substring, at n * scale *
  // factor. A factor that is not a number parses as 0, which gives make(0).
  if (once) {
    for (const Pathological& c : cases) {
      if (std::string_view(c.name) != args[1]) continue;
      std::size_t factor = std::strtoul(std::string(args[2]).c_str(), nullptr, 10);
      std::string input = c.make(c.n * scale * factor);
      std::printf("%zu bytes, %zu events\n", input.size(), vorlen::commonmark::parse_events(input).size());
      return 0;
    }
    std::fprintf(stderr, "no class named %s\n", std::string(args[1]).c_str());
    return 1;
  }

  InstructionCounter counter;
  std::printf("Pathological inputs: parse_events time at size n and 10n (best of 3, n scaled by %zu)%s\n",
              scale, counter.available() ? ", and user-space instructions of one parse" : "");
  if (!counter.available())
    std::printf("  (no instruction counter here; count with valgrind --tool=callgrind and --once)\n");
  std::printf("  %-40s %10s %9s %10s %9s %7s %14s", "class", "bytes n", "ms", "bytes 10n", "ms", "ratio",
              "cmark-gfm ratio");
  if (counter.available()) std::printf(" %9s %9s %7s", "Minstr n", "Minstr 10n", "ratio");
  std::printf("\n");
  for (const Pathological& c : cases) {
    // Skips classes whose name does not contain the filter.
    if (std::string_view(c.name).find(filter) == std::string_view::npos) continue;
    std::size_t n = c.n * scale;
    std::string small = c.make(n);
    // With the input ten times larger, the time ratio is near 10 when work grows linearly and near
    // 100 when it grows quadratically.
    std::string large = c.make(n * 10);
    auto parse_small = [&] { return vorlen::commonmark::parse_events(small).size(); };
    auto parse_large = [&] { return vorlen::commonmark::parse_events(large).size(); };
    double t1 = best_time(3, parse_small);
    double t10 = best_time(3, parse_large);
    // The same two inputs go through cmark-gfm's parse, giving a peer ratio on the same sizes.
    double p1 = best_time(3, [&] { return cmark_gfm_parse(small); });
    double p10 = best_time(3, [&] { return cmark_gfm_parse(large); });
    std::printf("  %-40s %10zu %9.2f %10zu %9.2f %7.1f %14.1f", c.name, small.size(), t1 * 1e3, large.size(),
                t10 * 1e3, t10 / t1, p10 / p1);
    if (counter.available()) {
      // Counts one run of each size rather than a best of several, since the counter is not
      // affected by machine load.
      double i1 = static_cast<double>(counter.count(parse_small));
      double i10 = static_cast<double>(counter.count(parse_large));
      // The i1 > 0 guard avoids dividing by zero when the counter read failed and returned 0.
      std::printf(" %9.1f %10.1f %7.1f", i1 / 1e6, i10 / 1e6, i1 > 0 ? i10 / i1 : 0.0);
    }
    std::printf("\n");
  }
  return 0;
}
