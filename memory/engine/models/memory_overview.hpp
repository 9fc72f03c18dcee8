// MemoryOverview: twelve counts of a published index.
#pragma once

#include <cstdint>

namespace vorlen::memory::engine {

// In the column order of the overview statement.
struct MemoryOverview {
  std::int64_t active_not_started_tasks = 0;
  std::int64_t active_in_progress_tasks = 0;
  std::int64_t active_completed_tasks = 0;
  std::int64_t active_cancelled_tasks = 0;
  std::int64_t active_superseded_tasks = 0;
  std::int64_t active_notes = 0;
  std::int64_t active_decisions = 0;
  std::int64_t active_skills = 0;
  std::int64_t archived_tasks = 0;
  std::int64_t archived_non_tasks = 0;
  std::int64_t total_documents = 0;
  std::int64_t total_sections = 0;

  friend bool operator==(const MemoryOverview&, const MemoryOverview&) = default;
};

}  // namespace vorlen::memory::engine
