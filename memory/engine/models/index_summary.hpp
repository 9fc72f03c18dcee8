// IndexSummary, PublicationResult and MemoryCheckResult: what building and publishing an index report.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "memory/engine/models/memory_diagnostic.hpp"

namespace vorlen::memory::engine {

// What one build wrote, in the order the Python side reads the fields.
struct IndexSummary {
  std::uint64_t documents = 0;
  std::uint64_t sections = 0;
  std::uint64_t list_items = 0;
  std::uint64_t list_item_statements = 0;
  std::uint64_t peak_resident_documents = 0;
  std::uint64_t links = 0;
  std::uint64_t tags = 0;
  std::uint64_t skill_files = 0;
  std::uint64_t discovery_diagnostics = 0;
  std::uint64_t corpus_diagnostics = 0;
  std::uint64_t graph_diagnostics = 0;

  friend bool operator==(const IndexSummary&, const IndexSummary&) = default;
};

struct PublicationResult {
  // Sorted by path, line, column (absent first), code and message.
  std::vector<MemoryDiagnostic> diagnostics;
  IndexSummary summary;
  // False when the build was rolled back because diagnostics existed and the
  // caller asked for a diagnostic-free index.
  bool committed = false;
};

struct MemoryCheckResult {
  // Present only when the new index was committed and published.
  std::optional<IndexSummary> counts;
  std::vector<MemoryDiagnostic> diagnostics;
};

}  // namespace vorlen::memory::engine
