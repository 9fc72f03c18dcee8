// Loading a discovered memory tree into the parsed corpus, in parallel on the work pool.
#pragma once

#include "memory/corpus/models.hpp"
#include "memory/source/models.hpp"

namespace vorlen::memory::corpus {

// Never fails: a document that cannot be read, changed, is not UTF-8 or breaks
// a title rule stays without parsed structure, with its diagnostics. The
// result is the same however many workers run. Work asked to stop
// (support/interruption) leaves the documents it did not get to empty.
MemoryCorpus load(source::DiscoveryResult discovery);

}  // namespace vorlen::memory::corpus
