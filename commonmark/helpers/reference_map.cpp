// The flat table of link reference definitions: linear probing over positions in insertion order.
#include "commonmark/helpers/reference_map.hpp"

#include <functional>

namespace vorlen::commonmark::helpers {

// Probes linearly from the masked hash and returns the slot holding the label or the first empty
// slot; it needs at least one empty slot, which insert's half-full rule keeps, and comparing
// stored hashes first skips most string compares.
std::size_t ReferenceMap::slot_of(std::string_view label, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(hash) & mask;
  while (slots_[i] != kEmpty) {
    std::size_t d = slots_[i];
    if (hashes_[d] == hash && definitions_[d].label == label) return i;
    i = (i + 1) & mask;
  }
  return i;
}

void ReferenceMap::grow() {
  // Starts at 16 and doubles, so the size stays a power of two for the mask.
  std::size_t capacity = slots_.empty() ? 16 : slots_.size() * 2;
  // The index is rebuilt from hashes_ alone; the labels are distinct, so no string compares are
  // needed.
  slots_.assign(capacity, kEmpty);
  const std::size_t mask = capacity - 1;
  for (std::size_t d = 0; d < definitions_.size(); ++d) {
    std::size_t i = static_cast<std::size_t>(hashes_[d]) & mask;
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    slots_[i] = d;
  }
}

ReferenceDefinition& ReferenceMap::insert(std::string label, bool& inserted) {
  // At most half full, so probes stay short.
  if ((definitions_.size() + 1) * 2 > slots_.size()) grow();
  std::uint64_t hash = std::hash<std::string_view>{}(label);
  std::size_t i = slot_of(label, hash);
  if (slots_[i] != kEmpty) {
    inserted = false;
    return definitions_[slots_[i]];
  }
  inserted = true;
  slots_[i] = definitions_.size();
  hashes_.push_back(hash);
  definitions_.push_back(ReferenceDefinition{std::move(label), {}, {}});
  return definitions_.back();
}

const ReferenceDefinition* ReferenceMap::find(std::string_view label) const {
  // With no definitions slots_ may be empty, and its size - 1 mask would wrap.
  if (definitions_.empty()) return nullptr;
  std::size_t i = slot_of(label, std::hash<std::string_view>{}(label));
  return slots_[i] == kEmpty ? nullptr : &definitions_[slots_[i]];
}

}  // namespace vorlen::commonmark::helpers
