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

#include "commonmark/parse_events.hpp"
#include "html_renderer.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::string cmark_gfm_html(const std::string& markdown) {
  const int options = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;
  cmark_parser* parser = cmark_parser_new(options);
  for (const char* name : {"table", "strikethrough", "tasklist"})
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
  cmark_parser_feed(parser, markdown.data(), markdown.size());
  cmark_node* doc = cmark_parser_finish(parser);
  char* html = cmark_render_html(doc, options, cmark_parser_get_syntax_extensions(parser));
  std::string out(html);
  free(html);
  cmark_node_free(doc);
  cmark_parser_free(parser);
  return out;
}

// Best of `runs` after one warm-up run, in seconds.
double best_time(int runs, const std::function<std::size_t()>& work) {
  volatile std::size_t sink = work();
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    sink = sink + work();
    double t = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::min(best, t);
  }
  (void)sink;
  return best;
}

std::string machine_markdown() {
  std::vector<std::filesystem::path> files;
  for (const char* root : {"/usr/share/doc", "/usr/lib", "/usr/local/lib", "/root/.pyenv", "/opt"}) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        root, std::filesystem::directory_options::skip_permission_denied, ec);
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
    all += "\n\n";
  }
  return all;
}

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

struct Pathological {
  const char* name;
  std::function<std::string(std::size_t)> make;
  std::size_t n;
};

}  // namespace

int main() {
  cmark_gfm_core_extensions_ensure_registered();

  std::string corpus = machine_markdown();
  const char* source = "Markdown files on this machine, joined";
  if (corpus.size() < 100'000) {
    corpus = repeat("# Heading\n\nSome *text* with `code`, [links](/u) and **strong** words.\n\n"
                    "- item one\n- item two\n  > quoted\n\n| a | b |\n|---|---|\n| c | d |\n\n"
                    "```\ncode block\n```\n\n",
                    1);
    source = "generated Markdown";
  }
  std::string big;
  while (big.size() < 20'000'000) big += corpus;
  double mb = static_cast<double>(big.size()) / 1e6;

  double ours_html = best_time(5, [&] { return vorlen::commonmark::testing::markdown_to_html(big).size(); });
  double theirs = best_time(5, [&] { return cmark_gfm_html(big).size(); });
  double ours_parse = best_time(5, [&] { return vorlen::commonmark::parse_events(big).size(); });

  std::printf("Large file: %.1f MB (%s, repeated)\n", mb, source);
  std::printf("  markdown_to_html (parse + render): %8.1f ms  %7.1f MB/s\n", ours_html * 1e3, mb / ours_html);
  std::printf("  cmark-gfm (parse + render)       : %8.1f ms  %7.1f MB/s\n", theirs * 1e3, mb / theirs);
  std::printf("  parse_events alone                : %8.1f ms  %7.1f MB/s\n", ours_parse * 1e3, mb / ours_parse);
  std::printf("  throughput ratio markdown_to_html / cmark-gfm: %.2f\n", theirs / ours_html);
  std::printf("  throughput ratio parse_events / cmark-gfm    : %.2f\n\n", theirs / ours_parse);

  const std::vector<Pathological> cases = {
      {"nested block quotes", [](std::size_t n) { return repeat("> ", n) + "a\n"; }, 10000},
      {"nested lists on one line", [](std::size_t n) { return repeat("- ", n) + "a\n"; }, 10000},
      {"deeply nested lists (bytes ~ depth^2)",
       [](std::size_t n) {
         std::string s;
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
         for (std::size_t i = 1; s.size() < n; ++i) s += std::string(i % 60 + 1, '`') + "e";
         return s;
       },
       100000},
      {"many reference definitions",
       [](std::size_t n) {
         std::string s;
         for (std::size_t i = 0; i < n; ++i) s += cat({"[", std::to_string(i), "]: /u", std::to_string(i), "\n"});
         return s + "[1] [2] [3]\n";
       },
       20000},
      {"many link references",
       [](std::size_t n) { return cat({"[a]: /u\n\n", repeat("[a] [a][] [x][a] ", n)}); }, 10000},
      {"table with short rows", [](std::size_t n) {
         return repeat("| a ", 100) + "|\n" + repeat("| - ", 100) + "|\n" + repeat("x\n", n);
       }, 30000},
      {"U+0000 bytes", [](std::size_t n) { return repeat(std::string("a\0b ", 4), n); }, 30000},
  };

  std::printf("Pathological inputs: parse_events time at size n and 10n\n");
  std::printf("  %-40s %10s %10s %10s %10s %7s\n", "class", "bytes n", "ms", "bytes 10n", "ms", "ratio");
  for (const Pathological& c : cases) {
    std::string small = c.make(c.n);
    std::string large = c.make(c.n * 10);
    double t1 = best_time(3, [&] { return vorlen::commonmark::parse_events(small).size(); });
    double t10 = best_time(3, [&] { return vorlen::commonmark::parse_events(large).size(); });
    std::printf("  %-40s %10zu %10.2f %10zu %10.2f %7.1f\n", c.name, small.size(), t1 * 1e3,
                large.size(), t10 * 1e3, t10 / t1);
  }
  return 0;
}
