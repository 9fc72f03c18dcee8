// MemorySummary: the counts of a memory tree taken without any database.
#pragma once

#include <cstdint>

namespace vorlen::memory::engine {

// In the order the Python side reads the fields.
struct MemorySummary {
  std::uint64_t documents = 0;
  std::uint64_t sections = 0;
  std::uint64_t list_items = 0;
  std::uint64_t links = 0;
  std::uint64_t tags = 0;
  std::uint64_t skill_files = 0;
  std::uint64_t discovery_diagnostics = 0;
  std::uint64_t corpus_diagnostics = 0;
  std::uint64_t graph_diagnostics = 0;

  friend bool operator==(const MemorySummary&, const MemorySummary&) = default;
};

}  // namespace vorlen::memory::engine
