// The order in which memory diagnostics are reported.
#pragma once

#include <vector>

#include "memory/engine/models/memory_diagnostic.hpp"

namespace vorlen::memory::engine::diagnostics {

// By path (bytewise), line, column (absent before present, then ascending),
// code and message (bytewise).
bool precedes(const MemoryDiagnostic& left, const MemoryDiagnostic& right);

// Stable, so findings equal in every key keep their order.
void sort(std::vector<MemoryDiagnostic>& diagnostics);

}  // namespace vorlen::memory::engine::diagnostics
