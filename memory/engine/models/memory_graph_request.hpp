// A graph request: the selector, the direction and relationship selection, and the limits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlen::memory::engine {

enum class MemoryGraphDirection : std::uint8_t { Outbound = 0, Inbound = 1, Both = 2 };

// Links whose relationship text is the name; Link selects links without a relationship kind.
enum class MemoryGraphRelationship : std::uint8_t {
  Link = 0,
  Related = 1,
  DependsOn = 2,
  Supersedes = 3,
  DiscoveredFrom = 4,
  Implements = 5,
  Documents = 6,
};

struct MemoryGraphRequest {
  // Matched exactly as given; only the blank test trims it.
  std::string selector;
  MemoryGraphDirection direction = MemoryGraphDirection::Outbound;
  // Empty selects every relationship.
  std::vector<MemoryGraphRelationship> relationships;
  std::uint64_t depth = 0;
  std::uint64_t max_nodes = 0;
  std::uint64_t max_edges = 0;
  bool include_archived = false;
};

}  // namespace vorlen::memory::engine
