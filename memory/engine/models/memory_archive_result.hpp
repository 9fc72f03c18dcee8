// What archival reports: the moves made, in order, and the synchronisation that followed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "memory/engine/models/sync_summary.hpp"

namespace vorlen::memory::engine {

// Repository-relative paths with "/" separators.
struct MemoryArchiveMove {
  std::string source;
  std::string destination;

  friend bool operator==(const MemoryArchiveMove&, const MemoryArchiveMove&) = default;
};

struct MemoryArchiveResult {
  std::vector<MemoryArchiveMove> moves;
  // Absent when nothing was planned and the index was left alone.
  std::optional<SyncSummary> sync;
};

}  // namespace vorlen::memory::engine
