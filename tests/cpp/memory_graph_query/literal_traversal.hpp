// The graph walk exactly as described step by step: one pass over every link per expanded node.
#pragma once

#include <span>

#include "memory/engine/helpers/querying/graphs.hpp"

namespace vorlen::memory::engine::testing {

MemoryGraphResult literal_traversal(std::span<const graphs::DocumentRow> documents,
                                    std::span<const graphs::LinkRow> links, const graphs::Roots& roots,
                                    const MemoryGraphRequest& request);

}  // namespace vorlen::memory::engine::testing
