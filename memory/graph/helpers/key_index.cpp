// A flat hash index from texts to positions: linear probing over a power-of-two table.
#include "memory/graph/helpers/key_index.hpp"

#include <functional>

namespace vorlen::memory::graph {

KeyIndex::KeyIndex(const std::vector<std::pair<std::string_view, std::uint32_t>>& entries) {
  std::size_t capacity = 8;
  while (capacity < entries.size() * 2) capacity *= 2;
  slots_.resize(capacity);
  mask_ = capacity - 1;
  // First pass: a slot per distinct key and how many positions it holds.
  std::vector<std::uint32_t> slot_of_entry(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint64_t hash = std::hash<std::string_view>{}(entries[i].first);
    const std::size_t slot = slot_of(hash, entries[i].first);
    Slot& s = slots_[slot];
    if (s.count == 0) {
      s.hash = hash;
      s.key = entries[i].first;
    }
    ++s.count;
    slot_of_entry[i] = static_cast<std::uint32_t>(slot);
  }
  std::uint32_t next = 0;
  for (Slot& s : slots_) {
    s.begin = next;
    next += s.count;
  }
  // Second pass: positions in entry order within each key.
  positions_.resize(entries.size());
  std::vector<std::uint32_t> filled(slots_.size(), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint32_t slot = slot_of_entry[i];
    positions_[slots_[slot].begin + filled[slot]++] = entries[i].second;
  }
}

std::size_t KeyIndex::slot_of(std::uint64_t hash, std::string_view key) const {
  std::size_t slot = hash & mask_;
  while (slots_[slot].count != 0 && !(slots_[slot].hash == hash && slots_[slot].key == key)) {
    slot = (slot + 1) & mask_;
  }
  return slot;
}

std::span<const std::uint32_t> KeyIndex::find(std::string_view key) const {
  if (slots_.empty()) return {};
  const Slot& s = slots_[slot_of(std::hash<std::string_view>{}(key), key)];
  if (s.count == 0) return {};
  return std::span<const std::uint32_t>(positions_).subspan(s.begin, s.count);
}

}  // namespace vorlen::memory::graph
