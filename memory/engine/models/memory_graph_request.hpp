// The directions and relationship selections of a graph request.
#pragma once

#include <cstdint>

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

}  // namespace vorlen::memory::engine
