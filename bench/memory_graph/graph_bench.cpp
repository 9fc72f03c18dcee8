// Times resolve_memory_graph on one thread over 10,000 documents and 100,000 links, beside the literal scans.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "literal_graph.hpp"
#include "memory/graph/main/resolve_memory_graph.hpp"

namespace {

using namespace vorlen::memory;
using source::ArtifactKind;
using source::Lifecycle;

// Corpus shape: 10000 documents, 10 links each (100000 links), dependency links from the first 500
// tasks, and 8 headings per document.
constexpr std::size_t kDocuments = 10000;
constexpr std::size_t kLinksPerDocument = 10;
constexpr std::size_t kDependentTasks = 500;
constexpr std::size_t kHeadingsPerDocument = 8;

// Builds the same corpus for a given seed. Every third document is a task with a random lifecycle;
// the others alternate between notes and decisions. Each document gets a title heading unique to
// it and seven shared headings, with one section for each heading after the title. A second pass
// then adds links whose targets take several forms.
corpus::MemoryCorpus generate(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const Lifecycle lifecycles[] = {Lifecycle::NotStarted, Lifecycle::InProgress, Lifecycle::Completed,
                                  Lifecycle::Cancelled, Lifecycle::Superseded};
  const char* const heading_words[] = {"Context", "Goals", "Open Questions", "Phase 1: Build", "Risks",
                                       "Evidence", "Outcome", "Notes"};
  corpus::MemoryCorpus corpus;
  corpus.documents.resize(kDocuments);
  std::size_t tasks = 0;
  for (std::size_t i = 0; i < kDocuments; ++i) {
    auto& d = corpus.documents[i].discovered;
    char stamp[32];
    // Every field is zero-padded to a fixed width, so all stamps have the same length.
    std::snprintf(stamp, sizeof stamp, "2025-%02zu-%02zuT%02zu-%02zu-%02zu-%03zuZ", 1 + i % 12, 1 + i % 28, i % 24,
                  (i / 24) % 60, (i / 1440) % 60, i % 1000);
    d.slug = "topic-" + std::to_string(i);
    std::string directory;
    if (i % 3 == 0) {
      d.artifact_kind = ArtifactKind::Task;
      d.lifecycle = lifecycles[pick(5)];
      directory = ".ai/tasks/" + std::string(source::lifecycle_text(d.lifecycle));
      ++tasks;
    } else {
      d.artifact_kind = i % 3 == 1 ? ArtifactKind::Note : ArtifactKind::Decision;
      directory = i % 3 == 1 ? ".ai/knowledge/repo/notes" : ".ai/knowledge/repo/decisions";
    }
    // Appending i after the fixed-length stamp makes each identity unique, even where two stamps
    // are equal.
    d.identity = std::string(source::artifact_word(d.artifact_kind)) + ":" + stamp + std::to_string(i);
    d.basename = std::string(stamp) + "__X-" + d.slug + ".md";
    d.repository_relative_path = directory + "/" + d.basename;
    auto& parsed = corpus.documents[i].parsed.emplace();
    for (std::size_t h = 0; h < kHeadingsPerDocument; ++h) {
      markdown::MarkdownHeading heading;
      heading.level = h == 0 ? 1 : 2;
      heading.text = h == 0 ? "Title " + std::to_string(i) : heading_words[h];
      heading.slug = h == 0 ? "title-" + std::to_string(i) : std::string("slug-") + heading_words[h];
      heading.ordinal = h + 1;
      parsed.headings.push_back(heading);
      if (h > 0) parsed.sections.push_back({{}, {}, {}, h, h + 1});
    }
  }
  (void)tasks;
  std::size_t dependent = 0;
  for (std::size_t i = 0; i < kDocuments; ++i) {
    auto& source_doc = corpus.documents[i];
    // Dependents are the first 500 tasks, that is documents 0, 3, 6 and so on up to 1497.
    const bool depends = source_doc.discovered.artifact_kind == ArtifactKind::Task && dependent < kDependentTasks;
    if (depends) ++dependent;
    for (std::size_t l = 0; l < kLinksPerDocument; ++l) {
      markdown::MarkdownLink link;
      link.ordinal = l + 1;
      link.syntax_kind = markdown::LinkSyntaxKind::Wikilink;
      std::size_t t = pick(kDocuments);
      if (depends && l < 3) {
        // A multiple of 3 below 10000 is always a task, because tasks are exactly the documents
        // with i % 3 == 0.
        t = pick(kDocuments / 3) * 3;  // another task
        link.relationship_kind = markdown::RelationshipKind::DependsOn;
      }
      const auto& target = corpus.documents[t].discovered;
      // Target forms: 0 is the identity, 1 the basename, 2 the basename without ".md", 3 a
      // relative path whose first four characters (".ai/") are replaced by "../../", 4 a name no
      // document has, 5 an external URL, and 6 to 9 the slug (four chances in ten).
      switch (pick(10)) {
        case 0: link.target = target.identity; break;
        case 1: link.target = target.basename; break;
        case 2: link.target = target.basename.substr(0, target.basename.size() - 3); break;
        case 3: link.target = "../../" + target.repository_relative_path.substr(4); break;
        case 4: link.target = "missing-" + std::to_string(pick(1000)); break;
        case 5:
          link.syntax_kind = markdown::LinkSyntaxKind::ExternalUrl;
          link.target = "https://example.com/" + std::to_string(t);
          break;
        default: link.target = target.slug; break;
      }
      // About half of the non-external links get a heading fragment: the heading's slug one time
      // in three, its text otherwise. The heading is taken from document t even when the target is
      // a missing name.
      if (pick(2) == 0 && link.syntax_kind != markdown::LinkSyntaxKind::ExternalUrl) {
        const std::size_t h = pick(kHeadingsPerDocument);
        const auto& heading = corpus.documents[t].parsed->headings[h];
        link.heading_fragment = pick(3) == 0 ? heading.slug : heading.text;
      }
      source_doc.parsed->links.push_back(std::move(link));
    }
  }
  return corpus;
}

// Times a single call, with no warm-up.
template <typename F>
double seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  // The fixed seed gives both resolvers the same corpus on every run.
  const corpus::MemoryCorpus corpus = generate(42);
  graph::MemoryGraph fast;
  graph::MemoryGraph slow;
  // The best of three runs for ours; the literal one is run once (it takes long).
  double ours = 1e9;
  for (int run = 0; run < 3; ++run) {
    // Each run replaces fast, so the graph compared below comes from the last of the three runs.
    ours = std::min(ours, seconds([&] { fast = graph::resolve_memory_graph(corpus); }));
  }
  const double literal = seconds([&] { slow = graph::literal::resolve_memory_graph(corpus); });
  // Compares the whole graphs. Exiting with failure when they differ makes the benchmark also a
  // check that the two resolvers agree.
  const bool same = fast == slow;
  std::printf("corpus: %zu documents, %zu links, %zu dependency edges, %zu diagnostics\n", corpus.documents.size(),
              fast.links.size(), fast.dependencies.size(), fast.diagnostics.size());
  std::printf("resolve_memory_graph (lookup tables, one thread): %.3f s\n", ours);
  std::printf("literal transcription (scans, pairwise reachability): %.3f s\n", literal);
  std::printf("ratio literal / ours: %.1fx; outputs identical: %s\n", literal / ours, same ? "yes" : "NO");
  return same ? EXIT_SUCCESS : EXIT_FAILURE;
}
