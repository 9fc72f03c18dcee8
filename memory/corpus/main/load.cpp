// Loading a discovered memory tree into the parsed corpus, in parallel on the work pool.
#include "memory/corpus/main/load.hpp"

#include <algorithm>
#include <tuple>

#include "memory/corpus/helpers/loading.hpp"
#include "support/interruption.hpp"
#include "support/work_pool.hpp"

namespace vorlen::memory::corpus {

MemoryCorpus load(source::DiscoveryResult discovery) {
  // A stable sort of a sorted list changes nothing but still moves every
  // record; the build hands its batches over already in order.
  const auto sort = [](auto& records, const auto& less) {
    if (!std::is_sorted(records.begin(), records.end(), less)) std::stable_sort(records.begin(), records.end(), less);
  };
  const auto by_path = [](const auto& a, const auto& b) {
    return a.repository_relative_path < b.repository_relative_path;
  };
  sort(discovery.documents, by_path);
  sort(discovery.skill_files, by_path);
  const auto by_path_then_kind = [](const auto& a, const auto& b) {
    return std::tie(a.path, a.kind) < std::tie(b.path, b.kind);
  };
  sort(discovery.diagnostics, by_path_then_kind);

  // Each slot is written by exactly one task, so the order of the input is
  // kept whatever order the workers finish in.
  // Once the work is asked to stop, the documents not yet loaded stay empty;
  // the caller drops the corpus.
  std::vector<LoadedDocument> loaded(discovery.documents.size());
  support::interruption::Scope* const scope = support::interruption::current();
  support::parallel_for(loaded.size(), [&](std::size_t i) {
    if (support::interruption::stop_requested(scope)) return;
    loaded[i] = load_document(std::move(discovery.documents[i]));
  });

  MemoryCorpus corpus;
  corpus.documents.reserve(loaded.size());
  for (LoadedDocument& entry : loaded) {
    corpus.documents.push_back(std::move(entry.first));
    for (CorpusDiagnostic& d : entry.second) corpus.corpus_diagnostics.push_back(std::move(d));
  }
  std::stable_sort(corpus.corpus_diagnostics.begin(), corpus.corpus_diagnostics.end(), by_path_then_kind);
  corpus.skill_files = std::move(discovery.skill_files);
  corpus.discovery_diagnostics = std::move(discovery.diagnostics);
  return corpus;
}

}  // namespace vorlen::memory::corpus
