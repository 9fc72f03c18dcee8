// The documents a link target names: the resolution cascade over lookup tables of the corpus.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/graph/helpers/key_index.hpp"
#include "memory/source/models.hpp"

namespace vorlen::memory::graph::document_targets {

struct Targets {
  std::vector<const corpus::CorpusDocument*> candidates;  // corpus order
  bool escapes = false;  // the target leaves the repository
};

// Lookup tables over one corpus, which must outlive them. Each key lists its
// documents in corpus order, so a lookup gives what a scan of the corpus for
// that field would give.
class DocumentTable {
 public:
  explicit DocumentTable(const corpus::MemoryCorpus& corpus);

  // The cascade, first stage with a hit deciding: identity, repository path,
  // escape test, path relative to the source's directory, basename, basename
  // without ".md", slug (returned even when empty).
  // `out` is cleared and filled; it and `scratch` are reused between calls.
  void resolve(const corpus::CorpusDocument& source, std::string_view target, Targets& out,
               std::string& scratch) const;

  // The first document in corpus order with this identity, or null.
  const corpus::CorpusDocument* first_with_identity(std::string_view identity) const;

 private:
  bool collect(const KeyIndex& index, std::string_view key, Targets& out) const;

  const corpus::MemoryCorpus& corpus_;
  KeyIndex identity_;
  KeyIndex path_;
  KeyIndex basename_;
  KeyIndex stem_;  // basenames ending in ".md", without it
  KeyIndex slug_;
};

std::vector<source::DocumentIdentity> identities(const std::vector<const corpus::CorpusDocument*>& documents);

}  // namespace vorlen::memory::graph::document_targets
