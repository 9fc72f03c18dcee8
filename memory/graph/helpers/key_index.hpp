// A flat hash index from texts to the positions that hold them, each key's positions in insertion order.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlen::memory::graph {

// Built once, then only read. Keys are views: the texts must outlive the
// index. Open addressing over one array keeps a lookup to a probe or two.
class KeyIndex {
 public:
  KeyIndex() = default;
  // Entries in the order their positions are to be listed.
  explicit KeyIndex(const std::vector<std::pair<std::string_view, std::uint32_t>>& entries);

  // The positions whose key equals `key` byte for byte; empty when none.
  std::span<const std::uint32_t> find(std::string_view key) const;

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::string_view key;
    std::uint32_t begin = 0;
    std::uint32_t count = 0;  // 0: an empty slot
  };
  std::size_t slot_of(std::uint64_t hash, std::string_view key) const;

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> positions_;
  std::uint64_t mask_ = 0;
};

}  // namespace vorlen::memory::graph
