// summarize_memory: count what a memory tree holds without touching any database.
#pragma once

#include <filesystem>

#include "memory/corpus/models.hpp"
#include "memory/engine/models/memory_summary.hpp"
#include "memory/graph/models.hpp"

namespace vorlen::memory::engine {

// Discovers, loads and resolves the tree. Never fails: problems in the tree
// only raise the diagnostic counts. Documents sharing an identity are all
// counted, as discovery found them.
MemorySummary summarize_memory(const std::filesystem::path& repository_root);

// The counts of a loaded corpus and its resolved graph.
MemorySummary summarize(const corpus::MemoryCorpus& corpus, const graph::MemoryGraph& graph);

}  // namespace vorlen::memory::engine
