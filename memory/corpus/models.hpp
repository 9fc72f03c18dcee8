// Records of corpus loading: loaded documents, content diagnostics and the corpus handed to resolution and the index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory/markdown/models.hpp"
#include "memory/source/models.hpp"

namespace vorlen::memory::corpus {

// One discovered document with the outcome of loading it.
struct CorpusDocument {
  source::DiscoveredDocument discovered;
  // Present only when the document was read again, still matched its digest,
  // decoded as UTF-8 and met every title rule.
  std::optional<markdown::ParsedMarkdown> parsed;
};

// A content finding about one document; every kind is MEM003.
struct CorpusDiagnostic {
  std::string path;  // the document's repository-relative path
  std::string message;
  std::uint8_t kind = 0;  // 0 to 5, see corpus_kind

  friend bool operator==(const CorpusDiagnostic&, const CorpusDiagnostic&) = default;
};

struct MemoryCorpus {
  std::vector<CorpusDocument> documents;                              // by repository-relative path
  std::vector<source::DiscoveredSkillFile> skill_files;               // by repository-relative path
  std::vector<source::DiscoveryDiagnostic> discovery_diagnostics;     // by path, then kind
  std::vector<CorpusDiagnostic> corpus_diagnostics;                   // by path, then kind
};

}  // namespace vorlen::memory::corpus
