// SyncSummary: how the sources moved between the stored index and the tree, and what the index holds now.
#pragma once

#include <cstdint>

namespace vorlen::memory::engine {

struct SyncSummary {
  // Sources with no counterpart in the index.
  std::uint64_t added = 0;
  // Same key, another digest.
  std::uint64_t changed = 0;
  // Same key and digest, another path; or a skill file with a new key that took
  // over a left-over stored file of its bundle with the same digest.
  std::uint64_t moved = 0;
  // Stored facts that no source claimed.
  std::uint64_t removed = 0;
  std::uint64_t unchanged = 0;
  // This call published a new index.
  bool rebuilt = false;
  // Something was added, changed, moved or removed and a new index was published.
  bool sources_changed = false;
  // Rows of the index as it stands after the call.
  std::uint64_t documents = 0;
  std::uint64_t sections = 0;
  std::uint64_t links = 0;

  friend bool operator==(const SyncSummary&, const SyncSummary&) = default;
};

}  // namespace vorlen::memory::engine
