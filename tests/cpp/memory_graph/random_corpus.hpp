// Generated corpora for comparing the indexed graph stage with the literal one: many near-miss targets, duplicates and cycles.
#pragma once

#include <cstdint>

#include "memory/corpus/models.hpp"

namespace vorlen::memory::graph::testing {

struct RandomCorpusShape {
  std::size_t documents = 30;
  std::size_t links_per_document = 8;   // at most, per parsed document
  std::size_t headings_per_document = 6;
  std::size_t identity_pool = 0;        // 0: one identity per document; else a pool, so some repeat
  double dependency_share = 0.4;        // share of links that are depends-on
  double unparsed_share = 0.1;
};

corpus::MemoryCorpus random_corpus(std::uint64_t seed, const RandomCorpusShape& shape);

}  // namespace vorlen::memory::graph::testing
