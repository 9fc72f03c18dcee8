// Loading a discovered memory tree into the parsed corpus, in parallel on the work pool.
#include "memory/corpus/main/load.hpp"

#include "memory/corpus/helpers/loading.hpp"
#include "support/interruption.hpp"
#include "support/work_pool.hpp"

namespace vorlen::memory::corpus {

MemoryCorpus load(source::DiscoveryResult discovery) {
  sort_for_loading(discovery);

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
  return assemble_corpus(std::move(loaded), std::move(discovery));
}

}  // namespace vorlen::memory::corpus
