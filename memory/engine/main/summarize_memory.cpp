// summarize_memory: count what a memory tree holds without touching any database.
#include "memory/engine/main/summarize_memory.hpp"

#include "memory/corpus/main/load.hpp"
#include "memory/graph/main/resolve_memory_graph.hpp"
#include "memory/source/main/collect_memory_sources.hpp"
#include "support/unicode.hpp"

namespace vorlen::memory::engine {

// Counts come straight from vector sizes. Documents whose parse failed still count as documents
// but add no sections, list items or tags. For example, a parsed document with 3 sections and a
// preamble of " x " adds 4 sections.
MemorySummary summarize(const corpus::MemoryCorpus& corpus, const graph::MemoryGraph& graph) {
  MemorySummary summary;
  summary.documents = corpus.documents.size();
  for (const corpus::CorpusDocument& document : corpus.documents) {
    if (!document.parsed) continue;
    const markdown::ParsedMarkdown& parsed = *document.parsed;
    // The preamble counts as a section of its own when it holds any text.
    summary.sections += parsed.sections.size();
    if (!support::unicode::trim(parsed.preamble_plain_text).empty()) ++summary.sections;
    summary.list_items += parsed.list_items.size();
    summary.tags += parsed.tags.size();
  }
  // Links, skill files and the three diagnostic lists are counted once for the whole tree, not per
  // document.
  summary.links = graph.links.size();
  summary.skill_files = corpus.skill_files.size();
  summary.discovery_diagnostics = corpus.discovery_diagnostics.size();
  summary.corpus_diagnostics = corpus.corpus_diagnostics.size();
  summary.graph_diagnostics = graph.diagnostics.size();
  return summary;
}

MemorySummary summarize_memory(const std::filesystem::path& repository_root) {
  // The graph is resolved from the loaded corpus, so loading must come first; nothing is written
  // anywhere.
  const corpus::MemoryCorpus corpus = corpus::load(source::collect_memory_sources(repository_root));
  const graph::MemoryGraph graph = graph::resolve_memory_graph(corpus);
  return summarize(corpus, graph);
}

}  // namespace vorlen::memory::engine
